// Turns bytes into a site set in the unit square (grid values, duplicates
// and near-duplicates likely; built with SWEEP_FUZZ_FAMILIES, the families
// that floating point gets wrong) and a run of sweep moves with
// sites added, deleted and moved in between, and checks the engine's invariants
// after every step (alg_is_valid: order of the schedule and the front, edges
// and their reference counts, the links between arcs and circle events, the
// replay position, the kept sizes), and that the state equals a fresh
// engine's that moved straight to the same position from the same side.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alg_internal.h"
#include "error.h"
#include "record_lists.h"
#include "stk.h"
#include "sweep_support.h"

namespace {
struct bytes {
  const uint8_t *data;
  size_t size;
  uint8_t next() {
    if (!size)
      return 0;
    size--;
    return *data++;
  }
  unsigned word() { return next() | next() << 8; }
};

[[noreturn]] void violated(const char *what, double x = 0) {
  fprintf(stderr, "sweep_fuzz: invariant violated: %s (%.17g) at sweep %.17g\n", what, x,
          alg_get_sweep());
  abort();
}

// Classroom values: eighths, tenths, anything, or a hair off a value seen
// before; all in the square, where the viewer puts its sites.
double coordinate(bytes &in, int mode, std::vector<double> &seen) {
  double v;
  switch (mode & 3) {
  case 0:
    v = (in.next() % 9) / 8.0;
    break;
  case 1:
    v = (in.next() % 11) / 10.0;
    break;
  case 2:
    v = -0.05 + 1.1 * in.word() / 65535.0;
    break;
  default: {
    uint8_t b = in.next();
    v = seen.empty() ? 0.5 : seen[b % seen.size()];
    if (b & 0x80)
      v += (static_cast<int>(in.next()) - 128) * 1e-7;
  }
  }
  // SWEEP_FUZZ_OUTSIDE=1 lets sites stray a little below and above the
  // square, where the viewer puts none but the engine takes them.
  static const double margin = getenv("SWEEP_FUZZ_OUTSIDE") ? 0.05 : 0.0;
  v = std::fmin(1.0 + margin, std::fmax(-margin, v));
  seen.push_back(v);
  return v;
}

#ifdef SWEEP_FUZZ_FAMILIES
// Sites of the families that floating point gets wrong: columns and grids
// jittered in x by one ulp up to 1e-5, points on circles made with cos and
// sin (with or without the centre), and values typed to six decimals.
point family_site(bytes &in, std::vector<double> &seen) {
  uint8_t kind = in.next();
  uint8_t a = in.next(), b = in.next();
  double x, y;
  switch (kind % 4) {
  case 0: { // a column or grid, jittered
    static const double jitters[] = {0, 1e-15, 1e-12, 1e-9, 1e-6, 1e-5};
    x = (a % 5) / 4.0;
    y = (b % 9) / 8.0;
    int steps = static_cast<int>(in.next() % 5) - 2;
    uint8_t j = (kind >> 2) % 7;
    x = j == 6 ? std::nextafter(x, steps > 0 ? 2.0 : -1.0) : x + steps * jitters[j];
    break;
  }
  case 1: { // on a circle, or its centre
    double r = 0.05 + 0.45 * ((kind >> 2) % 8) / 7.0;
    int n = 3 + (kind >> 5) * 7;
    if (a == 255) {
      x = y = 0.5;
    } else {
      double angle = 2 * M_PI * (a % n) / n + (b % 4) * 0.1;
      x = 0.5 + r * std::cos(angle);
      y = 0.5 + r * std::sin(angle);
    }
    break;
  }
  case 2: // typed to six decimals
    x = std::round(in.word() / 65535.0 * 1e6) / 1e6;
    y = std::round((a << 8 | b) / 65535.0 * 1e6) / 1e6;
    break;
  default: // a near-duplicate of a site seen before
    x = seen.empty() ? 0.5 : seen[a % seen.size()];
    y = seen.empty() ? 0.5 : seen[b % seen.size()];
    x += (static_cast<int>(in.next()) - 128) * 1e-8;
  }
  seen.push_back(x);
  seen.push_back(y);
  return {std::fmax(0.0, x), y};
}
#endif

// The engine's own self-check, walking everything; it names the first
// broken invariant.
void check_structure() {
  if (!alg_is_valid(1, true))
    violated("alg_is_valid", alg_get_sweep());
}

// Compares the state with a fresh engine's, which it leaves behind.
void check_replay(bool forwards) {
  std::vector<std::string> got = engine_state();
  std::vector<std::string> want = fresh_state(sites_for_replay(), alg_get_sweep(), forwards);
  std::string difference = state_difference(got, want);
  if (!difference.empty()) {
    fprintf(stderr, "sweep_fuzz: replay differs (arrived %s), %s\n",
            forwards ? "forwards" : "backwards", difference.c_str());
    abort();
  }
}

node *nth_site(unsigned i) {
  std::vector<node *> sites = schedule_nodes_of(SITE);
  return sites.empty() ? nullptr : sites[i % sites.size()];
}

node *nth_node(unsigned i) {
  std::vector<node *> nodes = schedule_nodes();
  return nodes.empty() ? nullptr : nodes[i % nodes.size()];
}

// One step of a run, kept so that the run can be repeated: the replay check
// replaces the engine's state, and the history behind it matters.
struct step {
  enum { add, remove, move, relocate } kind;
  double x, y;
  unsigned index;
};

// SWEEP_FUZZ_TRACE=1 prints each step, to turn a crash into a test case.
bool tracing() {
  static bool on = getenv("SWEEP_FUZZ_TRACE") != nullptr;
  return on;
}

void perform(const step &s) {
  if (tracing()) {
    const char *names[] = {"add", "delete", "move", "relocate"};
    fprintf(stderr, "step: %s %.17g %.17g %u\n", names[s.kind], s.x, s.y, s.index);
  }
  switch (s.kind) {
  case step::add:
    if (alg_add_site(s.x, s.y) != 0) {
      if (s.x >= alg_get_sweep())
        violated("site at or ahead of the sweep refused", s.x);
      error_clear();
    }
    break;
  case step::remove: {
    node *site = nth_site(s.index);
    if (!site)
      break;
    bool passed = site->link != nullptr;
    if (alg_delete_site(site) != (passed ? -1 : 0))
      violated("deleting a site: wrong result", site->x);
    error_clear();
    break;
  }
  case step::move:
    alg_set_sweep(s.x);
    break;
  case step::relocate: {
    node *site = nth_site(s.index);
    if (!site)
      break;
    bool onto_another = alg::site_at(s.x, s.y, site) != nullptr;
    if (alg_move_site(site, s.x, s.y) != (onto_another ? -1 : 0))
      violated("moving a site: wrong result", s.x);
    error_clear();
    break;
  }
  }
}

// Whether some records exactly at the sweep are applied and some not: a
// site added at the sweep goes after the applied events there that sort
// before it and waits for the next move, a state no fresh engine has.
bool partly_applied_at_sweep() {
  node *last = alg_get_last_event();
  node *next = last ? last->next : alg_get_sched();
  return last && next && last->x == alg_get_sweep() && next->x == alg_get_sweep();
}

// Which way a state that a site change left at the sweep arrived there: a
// change that takes the sweep back comes forwards again, so the records
// exactly at the sweep are then applied; when none lie there, either way.
bool arrived_forwards(bool before) {
  node *last = alg_get_last_event();
  node *next = last ? last->next : alg_get_sched();
  if (next && next->x == alg_get_sweep())
    return false;
  if (last && last->x == alg_get_sweep())
    return true;
  return before;
}
void refused_first_site(long index, void *context) {
  double x = (*static_cast<const std::vector<double> *>(context))[2 * static_cast<size_t>(index)];
  if (x >= alg_get_sweep())
    violated("site at or ahead of the sweep refused in a batch", x);
  error_clear();
}

void add_first_sites(const std::vector<double> &xy) {
  if (tracing())
    for (size_t i = 0; i < xy.size(); i += 2)
      fprintf(stderr, "step: add %.17g %.17g 0\n", xy[i], xy[i + 1]);
  alg_add_sites(xy.data(), static_cast<long>(xy.size() / 2), refused_first_site,
                const_cast<std::vector<double> *>(&xy));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bytes in{data, size};
  alg_reset();
  // Every other input with kept states copied after each move and put back
  // at every chance: the checks below must not tell the two apart.
  alg_keep_states(size % 2 ? size_t(64) << 20 : 0, 1);
  std::vector<double> seen;
  std::vector<step> run;
  auto record = [&](const step &s) {
    perform(s);
    run.push_back(s);
  };
  int count = in.next() % 48;
  std::vector<double> first_sites;
  for (int i = 0; i < count; i++) {
#ifdef SWEEP_FUZZ_FAMILIES
    point p = family_site(in, seen);
    step s = {step::add, p.first, p.second, 0};
#else
    int mode = in.next();
    double x = std::fmax(0.0, coordinate(in, mode, seen));
    step s = {step::add, x, coordinate(in, mode >> 2, seen), 0};
#endif
    run.push_back(s);
    first_sites.push_back(s.x);
    first_sites.push_back(s.y);
  }
  // The first sites go in as one batch; each replay check below compares
  // the state with a fresh engine that added the same sites one by one.
  add_first_sites(first_sites);
  check_structure();

  bool forwards = false, site_at_sweep = false;
  for (int moves = 0; moves < 40 && in.size; moves++) {
    uint8_t op = in.next();
    double position = alg_get_sweep();
    switch (op % 8) {
    case 0:
    case 1:
      position = -0.1 + 1.7 * in.word() / 65535.0;
      break;
    case 2:
    case 3: {
      // Exactly at an event, or a hair either side of it.
      node *n = nth_node(in.next());
      if (n)
        position = op & 0x40 ? std::nextafter(n->x, op & 0x80 ? 2.0 : -1.0) : n->x;
      break;
    }
    case 4:
      position = op & 0x80 ? 0.0 : 2.0;
      break;
    case 5: {
      // A site exactly at the sweep or just ahead of it.
      double x = alg_get_sweep();
      if (op & 0x80)
        x += in.next() / 2550.0;
      if (x < 0 || x > 1)
        break;
      double y = coordinate(in, op >> 4, seen);
      record({step::add, x, y, 0});
      site_at_sweep = partly_applied_at_sweep();
      forwards = arrived_forwards(forwards);
      break;
    }
    case 6:
      record({step::remove, 0, 0, in.next()});
      break;
    default: {
      if (!(op & 0x80))
        break;
      // A site moved anywhere, or exactly to an event's x or an ulp right
      // of it, where ties with the events there are decided.
      unsigned which = in.next();
      double x = coordinate(in, op >> 3, seen);
      if (op & 0x40) {
        node *n = nth_node(in.next());
        if (n)
          x = op & 0x20 ? std::nextafter(n->x, 2.0) : n->x;
      }
      record({step::relocate, std::fmax(0.0, x), coordinate(in, op >> 5, seen), which});
      site_at_sweep = partly_applied_at_sweep();
      forwards = arrived_forwards(forwards);
    }
    }
    if (position != alg_get_sweep()) {
      forwards = position > alg_get_sweep();
      site_at_sweep = false;
    }
    record({step::move, position, 0, 0});
    check_structure();
    if (!site_at_sweep) {
      if (tracing())
        fprintf(stderr, "check: replay arriving %s\n", forwards ? "forwards" : "backwards");
      check_replay(forwards);
      alg_reset();
      for (const step &s : run)
        perform(s);
    }
  }

  alg_set_sweep(-1.0);
  check_structure();
  if (alg_get_pfront() || alg_get_edges() || istkcur || estkcur || nstkcur)
    violated("state left behind the start");
  alg_reset();
  return 0;
}
