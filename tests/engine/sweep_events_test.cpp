// Single events: the worked circle event, how a site event places its arc
// and starts its edges, and the driver's edge cases around events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "error.h"
#include "families.h"
#include "geom.h"
#include "predicates.h"
#include "queries.h"
#include "record_lists.h"
#include "stk.h"
#include "sweep_support.h"

namespace {
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

bool at_point(double x, double y, double px, double py) {
  return std::fabs(x - px) <= 1e-9 && std::fabs(y - py) <= 1e-9;
}

// What the undo has to give back besides the visible state: each arc's own
// edge record and flag.
std::vector<std::pair<edge *, int>> arc_edges() {
  std::vector<std::pair<edge *, int>> out;
  for (node *a : front_arcs())
    out.emplace_back(a->edge, a->flag);
  return out;
}

class SweepEventsTest : public testing::Test {
protected:
  void TearDown() override { alg_reset(); }
};
} // namespace

TEST_F(SweepEventsTest, WorkedCircleEvent) {
  load_sites({{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}});
  alg_set_sweep(0.4);
  std::vector<node *> pending = schedule_nodes_of(CIRCLE);
  ASSERT_EQ(pending.size(), 1u);
  node *c = pending[0];
  EXPECT_NEAR(c->x - c->radius, 0.41, 1e-12);
  EXPECT_NEAR(c->y, 0.49, 1e-12);
  EXPECT_NEAR(c->radius, 0.310161, 5e-7);
  EXPECT_NEAR(c->x, 0.720161, 5e-7);
  node *arc = c->link;
  ASSERT_TRUE(arc && arc->prev && arc->next);
  EXPECT_EQ(arc->link, c);
  EXPECT_EQ(point(arc->x, arc->y), point(0.1, 0.5));
  EXPECT_EQ(point(arc->prev->x, arc->prev->y), point(0.3, 0.2));
  EXPECT_EQ(point(arc->next->x, arc->next->y), point(0.4, 0.8));

  alg_set_sweep(0.75);
  EXPECT_EQ(c->type, CIRCDONE);
  std::vector<point> sites;
  for (node *a : front_arcs())
    sites.emplace_back(a->x, a->y);
  EXPECT_EQ(sites, (std::vector<point>{{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}, {0.1, 0.5}}));
  // Two edges end at the vertex and the edge between the second and third
  // sites starts there; those ends stay as the sweep moves on.
  auto at_vertex = [] {
    std::vector<edge *> found;
    for (edge *e = alg_get_edges(); e; e = e->next)
      if (at_point(e->x0, e->y0, 0.41, 0.49) || at_point(e->x1, e->y1, 0.41, 0.49))
        found.push_back(e);
    return found;
  };
  std::vector<edge *> ends = at_vertex();
  EXPECT_EQ(ends.size(), 3u);
  const edge *started = front_arcs()[1]->edge;
  EXPECT_EQ(ends.at(0), started);
  EXPECT_NEAR(started->c, -1.0 / 6.0, 1e-12);
  alg_set_sweep(0.9);
  EXPECT_EQ(at_vertex(), ends);

  sweep_to_end();
  EXPECT_TRUE(schedule_nodes_of(CIRCLE).empty());
  EXPECT_EQ(schedule_nodes_of(CIRCDONE).size(), 1u);
}

// How a site event places its arc. Sites are applied newest first among
// equal x; `starts` is where the edge of each arc but the top one starts,
// where both its ends lie at the moment of the event.
TEST_F(SweepEventsTest, SiteEventsPlaceTheArcAndStartItsEdges) {
  const double split_x = 0.35 - 0.04 / 0.6; // the split arc at the new site's height
  const struct {
    const char *name;
    std::vector<point> sites; // in the order of adding; the event is at the last x
    std::vector<int> types;   // of the front, lowest arc first
    std::vector<point> starts;
    std::vector<int> refs;
    int int_depth, edge_depth;
  } cases[] = {
      {"first site", {{0.4, 0.6}}, {PFIRST}, {}, {}, 0, 0},
      {"same x, the newer lands below",
       {{0.3, 0.2}, {0.3, 0.7}},
       {PSAMEX, PFIRST},
       {{-0.1, 0.45}},
       {1},
       0,
       0},
      {"same x, the newer lands above the highest arc",
       {{0.3, 0.7}, {0.3, 0.2}},
       {PSAMEX, PFIRST},
       {{-0.1, 0.45}},
       {1},
       2,
       0},
      // The level edge below moves to the new middle; nothing is parked.
      {"same x, the newest lands between two",
       {{0.3, 0.5}, {0.3, 0.8}, {0.3, 0.2}},
       {PSAMEX, PSAMEX, PFIRST},
       {{-0.1, 0.35}, {-0.1, 0.65}},
       {1, 1},
       2,
       0},
      // Heights whose middle is exactly the new site's (0.3 and 0.7 are
      // not, as doubles).
      {"on a breakpoint",
       {{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5}},
       {PSAMEX, PBREAK, PFIRST},
       {{0.221875, 0.5}, {0.221875, 0.5}},
       {1, 1},
       1,
       1},
      {"split",
       {{0.2, 0.5}, {0.5, 0.3}},
       {PLOSPLIT, PSPLIT, PFIRST},
       {{split_x, 0.3}, {split_x, 0.3}},
       {2, 2},
       0,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    load_sites(c.sites);
    double at = c.sites.back().first;
    alg_set_sweep(std::nextafter(at, -1.0));
    std::vector<std::string> before = engine_state();
    std::vector<std::pair<edge *, int>> edges_before = arc_edges();

    alg_set_sweep(at);
    std::vector<node *> arcs = front_arcs();
    std::vector<int> types;
    for (node *a : arcs)
      types.push_back(a->type);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(istkcur, c.int_depth);
    EXPECT_EQ(estkcur, c.edge_depth);
    EXPECT_EQ(nstkcur, 0);
    ASSERT_EQ(arcs.size(), c.starts.size() + 1);
    EXPECT_EQ(arcs.back()->edge, nullptr);
    for (size_t i = 0; i < c.starts.size(); i++) {
      SCOPED_TRACE(testing::Message() << "arc " << i);
      const edge *e = arcs[i]->edge;
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->refs, c.refs[i]);
      EXPECT_TRUE(at_point(e->x0, e->y0, c.starts[i].first, c.starts[i].second) &&
                  at_point(e->x1, e->y1, c.starts[i].first, c.starts[i].second))
          << "ends (" << e->x0 << ", " << e->y0 << ") (" << e->x1 << ", " << e->y1 << ")";
    }

    // Undone, it gives back exactly what it changed, records included.
    alg_set_sweep(std::nextafter(at, -1.0));
    EXPECT_EQ(state_difference(engine_state(), before), "");
    EXPECT_EQ(arc_edges(), edges_before);
  }
}

// A site close to a breakpoint, but not within rounding of it, splits the
// arc on its own side: keys are truncated to 1e-5 steps, so the arc found by
// key can lie just below the site and the exact breakpoints decide.
TEST_F(SweepEventsTest, ASiteNearABreakpointSplitsTheArcOnItsSide) {
  const struct {
    const char *name;
    double y;       // of the new site; the breakpoint lies at 0.5
    double split_y; // the site of the arc it splits
  } cases[] = {
      {"1.5e-5 above", 0.500015, 0.7},
      {"1.5e-5 below", 0.499985, 0.3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    load_sites({{0.1, 0.3}, {0.1, 0.7}, {0.5, c.y}});
    alg_set_sweep(0.5);
    std::vector<node *> arcs = front_arcs();
    ASSERT_EQ(arcs.size(), 4u);
    auto split =
        std::find_if(arcs.begin(), arcs.end(), [](node *a) { return a->type == PLOSPLIT; });
    ASSERT_NE(split, arcs.end());
    EXPECT_EQ((*split)->y, c.split_y);
    EXPECT_EQ((*std::next(split))->type, PSPLIT);
  }
}

// Breakpoints are decided exactly: a site a hair above one splits the arc
// it lies in, and the sliver below it vanishes at once, at the vertex the
// site would have made on the breakpoint, before the sweep moves on.
TEST_F(SweepEventsTest, ASiteAHairFromABreakpointSplitsTheArcItLiesIn) {
  load_sites({{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5 + 5e-10}});
  alg_set_sweep(0.5);
  std::vector<node *> done = schedule_nodes_of(CIRCDONE);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]->link->type, PLOSPLIT);
  EXPECT_NEAR(done[0]->x, 0.5, 1e-12);
  EXPECT_NEAR(done[0]->x - done[0]->radius, 0.221875, 1e-8);
  EXPECT_NEAR(done[0]->y, 0.5, 1e-8);
  std::vector<int> types;
  for (node *a : front_arcs())
    types.push_back(a->type);
  EXPECT_EQ(types, (std::vector<int>{PSAMEX, PSPLIT, PFIRST}));
}

// Only sites exactly level in x or y get a horizontal or vertical edge;
// nearly level ones get their true, steep or flat, bisector, so the traced
// ends stay equidistant from both sites however far they run.
TEST_F(SweepEventsTest, NearlyLevelSitesGetTheirTrueBisector) {
  const struct {
    const char *name;
    point lower, upper;
    int kind;
  } cases[] = {
      {"same y", {0.2, 0.5}, {0.5, 0.5}, LVERT},
      {"y 5e-6 apart", {0.2, 0.5}, {0.5, 0.500005}, LSLOPE},
      {"x 5e-6 apart", {0.3, 0.2}, {0.300005, 0.7}, LSLOPE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    load_sites({c.lower, c.upper});
    alg_set_sweep(0.9);
    const edge *e = alg_get_edges();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.kind);
    for (point end : {point{e->x0, e->y0}, point{e->x1, e->y1}}) {
      double to_lower = std::hypot(end.first - c.lower.first, end.second - c.lower.second);
      double to_upper = std::hypot(end.first - c.upper.first, end.second - c.upper.second);
      EXPECT_NEAR(to_lower, to_upper, 1e-9) << "end (" << end.first << ", " << end.second << ")";
    }
  }
}

// The highest arc has no upper breakpoint; when the key of the arc below
// climbs past its key, it climbs with it, so the front stays in order.
TEST_F(SweepEventsTest, TheHighestArcsKeyRisesWithTheArcBelow) {
  load_sites({{0.1, 0.95}, {0.3, 0.2}});
  for (double position : {0.5, 5.0}) {
    SCOPED_TRACE(position);
    alg_set_sweep(position);
    ASSERT_EQ(front_arcs().size(), 3u);
    EXPECT_TRUE(alg_is_valid(1, true)) << "the front in order";
  }
  // By then the breakpoint below the highest arc lies above 1.1.
  std::vector<node *> arcs = front_arcs();
  EXPECT_GT(arcs[1]->key, 1.1);
  EXPECT_EQ(arcs[2]->key, arcs[1]->key);
}

// A position that is not a number moves nothing.
TEST_F(SweepEventsTest, APositionThatIsNotANumberIsIgnored) {
  load_sites({{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}});
  alg_set_sweep(0.5);
  std::vector<std::string> before = engine_state();
  alg_set_sweep(std::nan(""));
  EXPECT_EQ(alg_get_sweep(), 0.5);
  EXPECT_EQ(state_difference(engine_state(), before), "");
}

// The arcs of a split share one edge and trace its two ends apart.
TEST_F(SweepEventsTest, SplitPiecesShareOneEdge) {
  load_sites({{0.2, 0.5}, {0.5, 0.3}});
  alg_set_sweep(0.7);
  std::vector<node *> arcs = front_arcs();
  ASSERT_EQ(arcs.size(), 3u);
  EXPECT_EQ(arcs[0]->edge, arcs[1]->edge);
  EXPECT_EQ(arcs[0]->flag, 1);
  EXPECT_EQ(arcs[1]->flag, 0);
  const edge *e = arcs[0]->edge;
  EXPECT_LT(e->y1, 0.3);
  EXPECT_GT(e->y0, 0.3);
}

// On a breakpoint, the neighbour's old edge is finished at the new vertex
// and comes back to it, with its flag, when the sweep goes back.
TEST_F(SweepEventsTest, OnABreakpointTheOldEdgeEndsAtTheVertex) {
  load_sites({{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5}});
  alg_set_sweep(0.45);
  node *lower = front_arcs()[0];
  edge *old = lower->edge;
  int old_flag = lower->flag;
  alg_set_sweep(0.6);
  ASSERT_NE(lower->edge, old);
  EXPECT_EQ(lower->flag, 1);
  EXPECT_TRUE(at_point(old->x0, old->y0, 0.221875, 0.5));
  EXPECT_EQ(old->x1, -0.1);
  alg_set_sweep(0.45);
  EXPECT_EQ(lower->edge, old);
  EXPECT_EQ(lower->flag, old_flag);
}

namespace {
// The schedule's lines of the engine's state: every record with its type,
// position, circle, maker and place.
std::vector<std::string> schedule_lines() {
  std::vector<std::string> lines;
  for (const std::string &line : engine_state())
    if (line.rfind("sched ", 0) == 0 || line.rfind("stacks", 0) == 0)
      lines.push_back(line);
  return lines;
}
} // namespace

// A withdrawn circle event leaves the schedule (its record is freed), and
// undoing the event that withdrew it makes it again as it was: the same
// position, circle, maker and place among the records of its x. The x
// where it lay is then passed both ways like any other. Random sites, and
// sets whose events tie by the hundred (a grid's cells, a circle's
// vertex, a lattice in full doubles), where the place among ties is the
// made order.
TEST_F(SweepEventsTest, WithdrawnEventsComeBackAsTheyWere) {
  const struct {
    const char *name;
    std::vector<point> sites;
  } cases[] = {{"random", random_sites(40, 5)},
               {"grid", scale_family("grid").make(144)},
               {"circle", scale_family("circle").make(60)},
               {"lattice in doubles", scale_family("hexagonal_lattice_doubles").make(100)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    load_sites(c.sites);
    std::vector<double> dead_at;
    for (const node *next = alg_get_sched(); next;
         next = alg_get_last_event() ? alg_get_last_event()->next : alg_get_sched()) {
      double x = next->x, back = std::nextafter(x, -HUGE_VAL);
      // Coming back to just before x undoes what the step applied, and
      // the event before it too where that lies at that very x (events of
      // a lattice in doubles lie an ulp apart).
      bool comes_back = !alg_get_last_event() || alg_get_last_event()->x < back;
      std::vector<std::string> before = schedule_lines();
      alg_note_withdrawn(1000);
      alg_set_sweep(x);
      long count;
      const node *withdrawn = alg_withdrawn(&count);
      for (long i = 0; i < count; i++) {
        const node &w = withdrawn[i];
        dead_at.push_back(w.x);
        // An arc's next event may have the same circle (cocircular sites),
        // not the same sites and maker.
        for (const node *n = alg_get_sched(); n; n = n->next)
          ASSERT_FALSE(n->type != SITE && n->x == w.x && n->link == w.link &&
                       n->made_by == w.made_by && n->hix == w.hix && n->hiy == w.hiy &&
                       n->lox == w.lox && n->loy == w.loy)
              << "a withdrawn event left in the schedule at x " << x;
      }
      if (count == 0 || !comes_back)
        continue;
      std::vector<std::string> after = schedule_lines();
      alg_set_sweep(back);
      ASSERT_EQ(state_difference(schedule_lines(), before), "") << "back from x " << x;
      alg_set_sweep(x);
      ASSERT_EQ(state_difference(schedule_lines(), after), "") << "again at x " << x;
      ASSERT_TRUE(alg_is_valid(1, true));
    }
    ASSERT_FALSE(dead_at.empty()) << "the set no longer has a withdrawn event";
    std::sort(dead_at.begin(), dead_at.end());
    dead_at.erase(std::unique(dead_at.begin(), dead_at.end()), dead_at.end());
    for (double x : dead_at) {
      // Arriving backwards both times, so that an event an ulp before x
      // is undone in both states.
      alg_set_sweep(std::nextafter(x, HUGE_VAL));
      alg_set_sweep(std::nextafter(x, -HUGE_VAL));
      std::vector<std::string> before = engine_state();
      alg_set_sweep(x);
      alg_set_sweep(std::nextafter(x, HUGE_VAL));
      alg_set_sweep(x);
      alg_set_sweep(std::nextafter(x, -HUGE_VAL));
      EXPECT_EQ(state_difference(engine_state(), before), "") << "at x " << x;
    }
    alg_set_sweep(-1.0);
    EXPECT_EQ(nstkcur, 0);
  }
}

// A site added at the sweep just after a circle event was applied there:
// the event goes an ulp before the site, where a fresh sweep of the new set
// puts it, and the sweep, which arrived forwards, comes back so and applies
// the site too; then it sweeps like any other.
TEST_F(SweepEventsTest, SiteAddedAtAnAppliedCircleEvent) {
  for (double y : {0.1, 0.49, 0.9}) {
    SCOPED_TRACE(testing::Message() << "site height " << y);
    std::vector<point> sites{{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}};
    load_sites(sites);
    alg_set_sweep(0.5);
    node *circle = schedule_nodes_of(CIRCLE).at(0);
    double x = circle->x;
    alg_set_sweep(x);
    ASSERT_EQ(alg_get_last_event()->type, CIRCDONE);
    auto added = [&] {
      for (node *n : schedule_nodes_of(SITE))
        if (n->x == x && n->y == y)
          return n;
      return static_cast<node *>(nullptr);
    };
    ASSERT_EQ(alg_add_site(x, y), 0);
    node *site = added();
    ASSERT_NE(site, nullptr);
    EXPECT_NE(site->link, nullptr);
    EXPECT_EQ(site->prev, circle);
    EXPECT_EQ(circle->x, std::nextafter(x, -1.0));
    EXPECT_EQ(state_difference(engine_state(), fresh_state(sites_for_replay(), x, true)), "");
    load_sites(sites);
    alg_set_sweep(x);
    ASSERT_EQ(alg_add_site(x, y), 0);
    site = added();

    alg_set_sweep(std::nextafter(x, 2.0));
    EXPECT_NE(site->link, nullptr);
    std::vector<std::string> after = engine_state();
    alg_set_sweep(x);
    EXPECT_EQ(site->link, nullptr);
    alg_set_sweep(std::nextafter(x, 2.0));
    EXPECT_EQ(state_difference(engine_state(), after), "");

    sites.emplace_back(x, y);
    std::vector<point> ours = engine_vertices(), theirs = boost_vertices(sites);
    EXPECT_TRUE(unmatched(ours, theirs).empty());
    EXPECT_TRUE(unmatched(theirs, ours).empty());
    alg_set_sweep(0.0);
    EXPECT_EQ(alg_get_pfront(), nullptr);
    EXPECT_EQ(alg_get_edges(), nullptr);
    EXPECT_EQ(istkcur + estkcur + nstkcur, 0);
  }
}

TEST_F(SweepEventsTest, DeletingAPassedSiteIsRefused) {
  load_sites({{0.2, 0.5}, {0.5, 0.3}, {0.7, 0.6}});
  alg_set_sweep(0.6);
  node *passed = schedule_nodes_of(SITE)[1];
  ASSERT_NE(passed->link, nullptr);
  std::vector<std::string> before = engine_state();
  CaptureStderr();
  EXPECT_EQ(alg_delete_site(passed), -1);
  EXPECT_NE(GetCapturedStderr(), "");
  EXPECT_EQ(error, 1);
  error_clear();
  EXPECT_EQ(state_difference(engine_state(), before), "");
  alg_set_sweep(0.0);
  EXPECT_EQ(alg_delete_site(passed), 0);
  sweep_to_end();
  alg_set_sweep(0.0);
  EXPECT_EQ(alg_get_pfront(), nullptr);
}

// A site below the square (the viewer makes none, but the engine takes it)
// splits the lowest arc while that arc's key is negative. The new arcs must
// go below it and become the front's first arc, although truncation
// towards zero would lift a negative key quantised twice above the arc's own.
TEST_F(SweepEventsTest, ASiteBelowTheSquareSplitsTheLowestArc) {
  load_sites({{0.1, 0.0}, {0.6, 0.3}, {1.0, -0.2}});
  alg_set_sweep(1.0);
  ASSERT_NE(alg_get_pfront(), nullptr);
  EXPECT_EQ(alg_get_pfront()->prev, nullptr);
  std::vector<point> sites;
  for (node *a = alg_get_pfront(); a; a = a->next)
    sites.emplace_back(a->x, a->y);
  EXPECT_EQ(sites,
            (std::vector<point>{{0.1, 0.0}, {1.0, -0.2}, {0.1, 0.0}, {0.6, 0.3}, {0.1, 0.0}}));
}

// An arc whose upper breakpoint lies left of the square is drawn up to
// where it leaves the square through x = 0.
TEST_F(SweepEventsTest, VisiblePartEndsOnTheLeftBorder) {
  load_sites({{0.0, 0.6}, {0.05, 0.05}});
  alg_set_sweep(0.25);
  node *arc = alg_get_pfront();
  while (arc && !(arc->x == 0.05 && arc->next))
    arc = arc->next;
  ASSERT_NE(arc, nullptr);
  double xlo, ylo, xhi, yhi;
  geom_p_clip(0.25, 0.05, 0.05, xlo, ylo, xhi, yhi);
  EXPECT_EQ(arc->hix, 0.0);
  EXPECT_NEAR(arc->hiy, 0.294949, 1e-6);
  EXPECT_EQ(arc->hiy, yhi);
}

// The circle of these three sites reaches, exactly, a little short of
// 0x1.b360ad118567dp-1, the x its event is computed at; a fourth site at
// that x comes after the event. The event goes one ulp before the site, not
// at the site's x, where it would sort after the site: the stepping viewer
// would then show the site first and narrate the vanishing arc after it.
TEST_F(SweepEventsTest, ACircleEventReachingJustShortOfASiteGoesBeforeIt) {
  const double p[] = {0.5, 0.3}, q[] = {0.4, 0.5}, r[] = {0.55, 0.7};
  const double site_x = 0x1.b360ad118567dp-1;
  load_sites({{p[0], p[1]}, {q[0], q[1]}, {r[0], r[1]}});
  sweep_to_end();
  std::vector<node *> done = schedule_nodes_of(CIRCDONE);
  ASSERT_EQ(done.size(), 1u);
  ASSERT_EQ(done[0]->x, site_x) << "the event's computed x";
  ASSERT_GT(pred_event_side(r[0], r[1], q[0], q[1], p[0], p[1], site_x), 0)
      << "the exact x lies before the site";

  load_sites({{p[0], p[1]}, {q[0], q[1]}, {r[0], r[1]}, {site_x, 0.05}});
  alg_set_sweep(0.6);
  std::vector<node *> circles = schedule_nodes_of(CIRCLE);
  ASSERT_EQ(circles.size(), 1u);
  node *circle = circles[0];
  node *site = circle->next;
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->type, SITE);
  EXPECT_EQ(site->x, site_x);
  EXPECT_EQ(circle->x, std::nextafter(site_x, 0.0));

  // One ulp before the site: the arc has vanished, the site is next.
  alg_set_sweep(std::nextafter(site_x, 0.0));
  EXPECT_EQ(circle->type, CIRCDONE);
  EXPECT_EQ(alg_next_event(), site);
  EXPECT_EQ(alg_last_applied(), circle);
  EXPECT_EQ(alg_effect_of(circle).effect, EFFECT_VANISH);
  // At the site: the site, and before it the vanishing arc.
  alg_set_sweep(site_x);
  EXPECT_EQ(alg_last_applied(), site);
  EXPECT_EQ(alg_applied_before(site), circle);
  EXPECT_TRUE(alg_is_valid(1, true));
}
