// The engine on every site family of families.h, side by side with
// Boost.Polygon in one process: each iteration sweeps the family forwards
// to the end (loading included), sweeps it back to the start, and has
// Boost construct the same points, so that the three meet the same machine
// and the same heap in turn. The iteration's time is the forward sweep's;
// the counters give all three (milliseconds, averaged over the
// iterations), the forward sweep against Boost, the way back against the
// way forward, and how often the exact predicates fell back per sweep.
//
//   engine_bench --benchmark_filter=BM_Family
//
// Arguments: the family's index in scale_families(), then the site count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/polygon/voronoi.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "alg.h"
#include "families.h"
#include "predicates.h"
#include "sweep_support.h"

namespace {
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Family(benchmark::State &state) {
  const site_family &family = scale_families()[state.range(0)];
  std::vector<point> sites = family.make(static_cast<int>(state.range(1)));
  state.SetLabel(family.name);
  std::vector<double> xy;
  for (const point &p : sites) {
    xy.push_back(p.first);
    xy.push_back(p.second);
  }
  std::vector<boost::polygon::point_data<int>> points = boost_points(sites);
  double forward = 0, back = 0, boost = 0;
  pred_reset_counts();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    alg_reset();
    alg_add_sites(xy.data(), static_cast<long>(sites.size()), nullptr, nullptr);
    sweep_to_end();
    double forward_once = seconds_since(start);
    state.SetIterationTime(forward_once);
    forward += forward_once;
    // Pending counts as the forward sweep's only.
    pred_counter counts[PRED_KINDS];
    std::copy(pred_counts, pred_counts + PRED_KINDS, counts);

    start = std::chrono::steady_clock::now();
    alg_set_sweep(-1.0);
    back += seconds_since(start);
    std::copy(counts, counts + PRED_KINDS, pred_counts);

    start = std::chrono::steady_clock::now();
    {
      boost::polygon::voronoi_diagram<double> vd;
      boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
      benchmark::DoNotOptimize(vd.vertices().data());
    }
    boost += seconds_since(start);
  }
  alg_reset();
  double runs = static_cast<double>(state.iterations());
  state.counters["sites"] = static_cast<double>(sites.size());
  state.counters["forward_ms"] = 1e3 * forward / runs;
  state.counters["back_ms"] = 1e3 * back / runs;
  state.counters["boost_ms"] = 1e3 * boost / runs;
  state.counters["forward_per_boost"] = forward / boost;
  state.counters["back_per_forward"] = back / forward;
  const char *names[PRED_KINDS] = {"orientation", "breakpoint", "event", "circle", "event_order"};
  for (int k = 0; k < PRED_KINDS; k++)
    state.counters[std::string(names[k]) + "_exact"] = pred_counts[k].exact / runs;
}

void family_sizes(benchmark::internal::Benchmark *b) {
  for (int family = 0; family < static_cast<int>(scale_families().size()); family++)
    for (int count : {10000, 100000})
      b->Args({family, count});
}
} // namespace

BENCHMARK(BM_Family)
    ->Apply(family_sizes)
    ->UseManualTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMillisecond);
