// The engine at scale: a full sweep of random sites, loading included,
// against Boost.Polygon's construction of the same points from 1,000 to
// 1,000,000 sites; 10,000 sites on one circle; where the memory of a full
// sweep goes, and its peaks while loading and sweeping; and how often the exact predicates fell
// back to rationals. Compare the medians of a pair (e.g. BM_SweepWithLoading/100000 against
// BM_BoostConstruction/100000); each size runs three times, each time as
// many sweeps as half a second takes (at least one).
#include <benchmark/benchmark.h>

#include <boost/polygon/voronoi.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

#include "alg.h"
#include "pool.h"
#include "predicates.h"
#include "stk.h"
#include "sweep_support.h"

namespace {
std::vector<point> random_for(benchmark::State &state) {
  int count = static_cast<int>(state.range(0));
  return random_sites(count, 2024 + count);
}

// On one circle, rounded to the grid Boost's integers share.
std::vector<point> circle_for(benchmark::State &state) {
  int count = static_cast<int>(state.range(0));
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double t = 2 * M_PI * i / count;
    sites.emplace_back(on_grid(0.5 + 0.45 * std::cos(t)), on_grid(0.5 + 0.45 * std::sin(t)));
  }
  return sites;
}

// The sites as the engine's batch loading takes them: x and y in turn.
std::vector<double> flat(const std::vector<point> &sites) {
  std::vector<double> xy;
  for (const point &p : sites) {
    xy.push_back(p.first);
    xy.push_back(p.second);
  }
  return xy;
}

void sweep_with_loading(benchmark::State &state, const std::vector<point> &sites) {
  std::vector<double> xy = flat(sites);
  pred_reset_counts();
  for (auto _ : state) {
    alg_reset();
    alg_add_sites(xy.data(), static_cast<long>(sites.size()), nullptr, nullptr);
    sweep_to_end();
    benchmark::DoNotOptimize(alg_get_edges());
  }
  alg_reset();
  // Per sweep: how often each predicate was asked and fell back.
  const char *names[PRED_KINDS] = {"orientation", "breakpoint", "event", "circle", "event_order"};
  for (int k = 0; k < PRED_KINDS; k++) {
    double runs = static_cast<double>(state.iterations());
    state.counters[std::string(names[k]) + "_calls"] = pred_counts[k].calls / runs;
    state.counters[std::string(names[k]) + "_exact"] = pred_counts[k].exact / runs;
  }
}

void construct_with_boost(benchmark::State &state, const std::vector<point> &sites) {
  std::vector<boost::polygon::point_data<int>> points = boost_points(sites);
  for (auto _ : state) {
    boost::polygon::voronoi_diagram<double> vd;
    boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
    benchmark::DoNotOptimize(vd.vertices().data());
  }
}

void BM_SweepWithLoading(benchmark::State &state) {
  sweep_with_loading(state, random_for(state));
}
void BM_BoostConstruction(benchmark::State &state) {
  construct_with_boost(state, random_for(state));
}
void BM_SweepCircle(benchmark::State &state) {
  sweep_with_loading(state, circle_for(state));
}
void BM_BoostCircle(benchmark::State &state) {
  construct_with_boost(state, circle_for(state));
}

// The heap in use, blocks malloc mapped on their own included (the record
// pools' large blocks may be).
size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 when there is
// none.
double status_kb(const char *field) {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  if (!f)
    return 0;
  char line[256];
  double kb = 0;
  size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, length) == 0)
      kb = std::atof(line + length);
  std::fclose(f);
  return kb;
}

// Starts the resident set's high-water mark (VmHWM) again from the
// resident set as it stands (Linux's clear_refs); false where that is not
// allowed.
bool restart_peak() {
  std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
  if (!f)
    return false;
  bool written = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && written;
}

// One full sweep, and what it holds at the end (the peak: a forward sweep
// frees nothing): the heap in use per site, and the records behind it; and
// the resident set's peaks per site over what was resident before, while
// the sites load and while the sweep runs.
void BM_MemoryOfAFullSweep(benchmark::State &state) {
  std::vector<point> sites = random_for(state);
  std::vector<double> xy = flat(sites);
  double sites_count = static_cast<double>(sites.size());
  for (auto _ : state) {
    alg_release_memory();
    size_t before = heap_in_use();
    double resident_before = status_kb("VmRSS:");
    bool peaks = restart_peak();
    alg_add_sites(xy.data(), static_cast<long>(sites.size()), nullptr, nullptr);
    double loading_peak = status_kb("VmHWM:");
    peaks = peaks && restart_peak();
    sweep_to_end();
    double sweep_peak = status_kb("VmHWM:");
    size_t after = heap_in_use();
    if (peaks) {
      state.counters["loading_peak_bytes_per_site"] =
          (loading_peak - resident_before) * 1024 / sites_count;
      state.counters["sweep_peak_bytes_per_site"] =
          (sweep_peak - resident_before) * 1024 / sites_count;
    }
    double schedule = 0, circles = 0, removed = 0, arcs = 0, edges = 0;
    for (node *n = alg_get_sched(); n; n = n->next) {
      schedule++;
      circles += n->type != SITE;
      removed += n->type == CIRCDONE;
    }
    for (node *a = alg_get_pfront(); a; a = a->next)
      arcs++;
    for (edge *e = alg_get_edges(); e; e = e->next)
      edges++;
    double stacks = istksz * sizeof(int32_t) + (estksz + nstksz) * sizeof(void *);
    // The large undo stacks and the pools' large blocks are mapped apart
    // from the heap.
    state.counters["bytes_per_site"] =
        (after - before + stk_mapped_bytes() + pool_mapped_bytes()) / sites_count;
    state.counters["node_bytes"] = sizeof(node);
    state.counters["edge_bytes"] = sizeof(edge);
    state.counters["circle_events_per_site"] = circles / sites_count;
    state.counters["arcs_per_site"] = (arcs + removed) / sites_count;
    state.counters["edges_per_site"] = edges / sites_count;
    state.counters["stack_bytes_per_site"] = stacks / sites_count;
    state.counters["record_bytes_per_site"] =
        ((schedule + arcs + removed) * sizeof(node) + edges * sizeof(edge)) / sites_count;
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = usage.ru_maxrss / 1024.0;
  }
  alg_reset();
}
} // namespace

BENCHMARK(BM_SweepWithLoading)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostConstruction)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepCircle)
    ->Arg(10000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostCircle)
    ->Arg(10000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOfAFullSweep)
    ->Arg(200000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
