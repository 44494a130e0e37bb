// What a teacher waits for: 1,000 sites half-way through the sweep drawn to
// a 1,000-pixel PNG, and a handout of 100 events, one PDF page each. Both
// include compressing and writing the file (to /tmp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "alg.h"
#include "render.h"
#include "replay.h"

namespace {

void load_random(int count, unsigned seed) {
  alg_reset();
  alg_set_sweep(0.0);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> xy;
  for (int i = 0; i < 2 * count; i++)
    xy.push_back(unit(rng));
  alg_add_sites(xy.data(), count, nullptr, nullptr);
}

std::string scratch(const char *name) {
  return "/tmp/render_bench_" + std::to_string(getpid()) + name;
}

void BM_Png1000SitesAt1000Pixels(benchmark::State &state) {
  load_random(1000, 1);
  alg_set_sweep(0.5);
  render_options o;
  o.size = 1000.0;
  o.sweep = 0.5;
  o.queue = o.highlight = true;
  const std::string out = scratch(".png");
  for (auto _ : state)
    if (render_write(out.c_str(), o) != 0)
      state.SkipWithError(render_failure());
  unlink(out.c_str());
}
BENCHMARK(BM_Png1000SitesAt1000Pixels)->Unit(benchmark::kMillisecond);

// The sweep moves event by event between pages, as quorel-render --events
// does; the engine's share is small beside the drawing.
void BM_PdfHandout100Events(benchmark::State &state) {
  const std::string out = scratch(".pdf");
  render_options o;
  o.highlight = true;
  for (auto _ : state) {
    load_random(40, 2);
    render_file handout;
    if (render_open(handout, out.c_str(), o) != 0)
      state.SkipWithError(render_failure());
    int pages = 0;
    for (; pages < 100 && replay_next_event(); pages++) {
      o.sweep = alg_get_sweep();
      if (render_page(handout, o) != 0)
        state.SkipWithError(render_failure());
    }
    if (pages < 100)
      state.SkipWithError("fewer than 100 events");
    if (render_commit(handout) != 0)
      state.SkipWithError(render_failure());
  }
  unlink(out.c_str());
}
BENCHMARK(BM_PdfHandout100Events)->Unit(benchmark::kMillisecond);

} // namespace
