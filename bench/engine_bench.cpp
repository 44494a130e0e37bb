// The sweep engine against Boost.Polygon's Voronoi builder on the same
// random sites, and scrubbing the sweep over the whole range and back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/polygon/voronoi.hpp>
#include <cmath>
#include <vector>

#include "alg.h"
#include "stk.h"
#include "sweep_support.h"

namespace {
std::vector<point> sites_for(benchmark::State &state) {
  int count = static_cast<int>(state.range(0));
  return random_sites(count, 2024 + count);
}

// Beyond the last event: circle events can lie far right of the square.
double end_of_sweep(const std::vector<point> &sites) {
  load_sites(sites);
  return sweep_to_end();
}

// With cold stacks, as the first sweep of a fresh viewer: the undo stacks
// start empty and grow during the sweep.
void full_sweep(benchmark::State &state, bool cold_stacks) {
  std::vector<point> sites = sites_for(state);
  double end = end_of_sweep(sites);
  for (auto _ : state) {
    state.PauseTiming();
    load_sites(sites);
    if (cold_stacks)
      stk_release();
    state.ResumeTiming();
    alg_set_sweep(end);
    benchmark::DoNotOptimize(alg_get_edges());
  }
  alg_reset();
}

void BM_FullSweep(benchmark::State &state) {
  full_sweep(state, false);
}
void BM_FullSweepColdStacks(benchmark::State &state) {
  full_sweep(state, true);
}

void BM_BoostVoronoi(benchmark::State &state) {
  std::vector<point> sites = sites_for(state);
  std::vector<boost::polygon::point_data<int>> points = boost_points(sites);
  for (auto _ : state) {
    boost::polygon::voronoi_diagram<double> vd;
    boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
    benchmark::DoNotOptimize(vd.vertices().data());
  }
}

// 1,000 equal steps forwards, then back to 0: over the scrollbar's range
// (0 to 1, the width of the square), or on to beyond the last event.
void scrub(benchmark::State &state, bool to_the_end) {
  std::vector<point> sites = sites_for(state);
  double end = to_the_end ? end_of_sweep(sites) : 1.0;
  const int steps = 1000;
  load_sites(sites);
  for (auto _ : state) {
    for (int i = 1; i <= steps; i++)
      alg_set_sweep(end * i / steps);
    for (int i = steps - 1; i >= 0; i--)
      alg_set_sweep(end * i / steps);
    benchmark::DoNotOptimize(alg_get_pfront());
  }
  alg_reset();
}

void BM_Scrub(benchmark::State &state) {
  scrub(state, false);
}
void BM_ScrubToTheEnd(benchmark::State &state) {
  scrub(state, true);
}
} // namespace

BENCHMARK(BM_FullSweep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSweepColdStacks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostVoronoi)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scrub)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrubToTheEnd)->Arg(1000)->Unit(benchmark::kMillisecond);
