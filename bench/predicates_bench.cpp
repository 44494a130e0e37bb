// The exact predicates' fallbacks alone, on inputs whose floating-point
// filter always fails (collinear and cocircular points, a site exactly on a
// breakpoint, nearly collinear neighbours on a circle of 100,000 points):
// the fixed-width integers (argument 0) against GMP's rationals (1).
#include <benchmark/benchmark.h>

#include <cmath>

#include "predicates.h"
#include "sweep_support.h"

namespace {
// Moved into the unit square by an exact scaling and offset.
double placed(double v) {
  return v / 16 + 0.5;
}

double on_circle(int i, int coordinate) {
  double t = 2 * M_PI * i / 100000;
  return on_grid(0.5 + 0.45 * (coordinate ? std::sin(t) : std::cos(t)));
}

void run(benchmark::State &state, int kind, int (*evaluate)()) {
  pred_rationals_only = state.range(0) != 0;
  pred_reset_counts();
  for (auto _ : state)
    benchmark::DoNotOptimize(evaluate());
  pred_rationals_only = false;
  state.counters["exact_share"] =
      static_cast<double>(pred_counts[kind].exact) / static_cast<double>(pred_counts[kind].calls);
}

void BM_ExactOrientation(benchmark::State &state) {
  run(state, PRED_ORIENTATION, [] {
    return pred_orientation(placed(0), placed(0), placed(1), placed(2), placed(3), placed(6));
  });
}
void BM_ExactBreakpoint(benchmark::State &state) {
  run(state, PRED_BREAKPOINT, [] {
    return pred_breakpoint_side(placed(-4), placed(-3), placed(3), placed(4), placed(5), placed(0));
  });
}
void BM_ExactEventSide(benchmark::State &state) {
  run(state, PRED_EVENT, [] {
    return pred_event_side(placed(-4), placed(-3), placed(3), placed(4), placed(0), placed(5),
                           placed(5));
  });
}
void BM_ExactCircle(benchmark::State &state) {
  run(state, PRED_CIRCLE, [] {
    double cx, cy, r, x, error;
    return pred_circle(on_circle(0, 0), on_circle(0, 1), on_circle(1, 0), on_circle(1, 1),
                       on_circle(2, 0), on_circle(2, 1), cx, cy, r, x, error);
  });
}
} // namespace

BENCHMARK(BM_ExactOrientation)->Arg(0)->Arg(1);
BENCHMARK(BM_ExactBreakpoint)->Arg(0)->Arg(1);
BENCHMARK(BM_ExactEventSide)->Arg(0)->Arg(1);
BENCHMARK(BM_ExactCircle)->Arg(0)->Arg(1);

namespace {
// The rounded circle against the event's x in double-double, which every
// new circle event is placed by, on random triples of the unit square.
void BM_EventX(benchmark::State &state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> triples(6 * 4096);
  for (double &v : triples)
    v = unit(rng);
  std::size_t i = 0;
  for (auto _ : state) {
    const double *t = &triples[6 * (i++ % 4096)];
    double cx, cy, r, x, error;
    if (state.range(0) == 0)
      benchmark::DoNotOptimize(
          pred_circle(t[0], t[1], t[2], t[3], t[4], t[5], cx, cy, r, x, error));
    else
      benchmark::DoNotOptimize(pred_event_x_closely(t[0], t[1], t[2], t[3], t[4], t[5], x, error));
  }
}
} // namespace

// Argument 0: pred_circle, 1: pred_event_x_closely.
BENCHMARK(BM_EventX)->Arg(0)->Arg(1);
