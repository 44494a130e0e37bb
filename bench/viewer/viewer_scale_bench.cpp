// The real viewer on large diagrams, in a private Xvfb it starts itself:
// the first whole-range jump after 100,000 sites arrive, with the idle work
// that prepares it and without; loading a point file of 1,000,000 lines
// through the Load dialog's handler, and the parts of that apart (reading
// the file alone, the engine's batch alone); and at 1,000,000 sites the
// one-pixel steps and the repeated whole-range jumps. Each frame is timed
// from the handler's call to the server's answer to XSync.
#include <benchmark/benchmark.h>

#include <X11/StringDefs.h>
#include <X11/Xaw/Dialog.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "alg.h"
#include "io.h"
#include "pointfile.h"
#include "private_xvfb.h"
#include "quorel_idle.h"
#include "quorel_state.h"
#include "site_labels.h"

namespace {

pid_t server = -1;
std::string file_of_a_million;

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The process's own processor time in milliseconds: on a shared machine the
// wall time of a frame is as much waiting for a processor as working.
double cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// `count` random sites in the visible part of the world, as the viewer's
// other benchmark makes them.
std::vector<double> random_sites(int count, unsigned seed) {
  std::mt19937 random(seed);
  double visible_height = (double)height / (double)bigdim;
  std::uniform_real_distribution<double> x(0.0, (double)wfac), y(0.0, visible_height);
  std::vector<double> xy;
  for (int i = 0; i < count; i++) {
    xy.push_back(x(random));
    xy.push_back(y(random));
  }
  return xy;
}

// The sites in place of any others, the sweep at the left border, the
// first frame drawn and, with `idle`, the idle work run to its end.
double load_sites(const std::vector<double> &xy, bool idle) {
  idle_stop();
  alg_reset();
  labels_reset();
  alg_add_sites(xy.data(), (long)xy.size() / 2, nullptr, nullptr);
  sites_changed();
  sweep = 0.0f;
  update();
  XSync(display, False);
  auto start = clock_type::now();
  idle_enabled = idle;
  // The server draws the pictures the work made in the meantime.
  if (idle)
    idle_run(INT_MAX);
  XSync(display, False);
  return ms_since(start);
}

// A frame at `to` as update draws it; `engine_ms`, when given, receives
// the engine's part (the move) alone.
double frame_to(float to, double *engine_ms = nullptr) {
  auto start = clock_type::now();
  sweep = to;
  set_engine_sweep((double)sweep);
  if (engine_ms)
    *engine_ms = ms_since(start);
  update();
  XSync(display, False);
  return ms_since(start);
}

void report(benchmark::State &state, std::vector<double> &frames, const char *name = "") {
  std::sort(frames.begin(), frames.end());
  std::string n = name;
  state.counters[n + "median_ms"] = frames[frames.size() / 2];
  state.counters[n + "worst_ms"] = frames.back();
}

// One iteration: 100,000 new sites, then the jump to the scrollbar's end
// and back to the left border; argument 1 lets the idle work run between
// (its time is the counter idle_ms), 0 does not.
void BM_first_whole_range_jump(benchmark::State &state) {
  bool idle = state.range(1) != 0;
  std::vector<double> xy = random_sites((int)state.range(0), 20261217);
  std::vector<double> there, there_engine, back, idle_ms;
  for (auto _ : state) {
    state.PauseTiming();
    idle_ms.push_back(load_sites(xy, idle));
    state.ResumeTiming();
    double engine = 0.0;
    there.push_back(frame_to(wfac, &engine));
    there_engine.push_back(engine);
    back.push_back(frame_to(0.0f));
  }
  report(state, there, "there_");
  report(state, there_engine, "there_engine_");
  report(state, back, "back_");
  report(state, idle_ms, "idle_");
  idle_enabled = true;
}
BENCHMARK(BM_first_whole_range_jump)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A million lines "x y" in the unit square, written once.
void write_file_of_a_million() {
  if (!file_of_a_million.empty())
    return;
  char name[] = "/tmp/quorel-scale-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0)
    return;
  close(fd);
  std::mt19937 random(1000000);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> xy;
  for (int i = 0; i < 1000000; i++) {
    double x = unit(random), y = unit(random) * 0.7;
    xy.push_back(x);
    xy.push_back(y);
  }
  if (pointfile_write(name, xy.data(), xy.size() / 2) == 0)
    file_of_a_million = name;
}

long count_only(const double *, long, void (*)(long, void *), void *) {
  return 0;
}

// One iteration: the file of a million lines loaded into an empty viewer
// through the Load dialog's handler (reading, the engine, the undo list,
// the first frame); beside it the reading alone (the counter read_ms) and
// the engine's batch alone (add_ms).
void BM_load_a_million_lines(benchmark::State &state) {
  write_file_of_a_million();
  if (file_of_a_million.empty()) {
    state.SkipWithError("no file written");
    return;
  }
  XtVaSetValues(input_dialog, XtNvalue, file_of_a_million.c_str(), nullptr);
  std::vector<double> whole, read, add;
  for (auto _ : state) {
    state.PauseTiming();
    idle_enabled = false;
    DoReset(top_widget, nullptr, nullptr);
    XSync(display, False);
    auto start = clock_type::now();
    pointfile_report r;
    pointfile_read(file_of_a_million.c_str(), pointfile_sink{0.0, count_only}, r);
    read.push_back(ms_since(start));
    state.ResumeTiming();
    start = clock_type::now();
    DoLoad(top_widget, nullptr, nullptr);
    XSync(display, False);
    whole.push_back(ms_since(start));
  }
  std::vector<double> xy = random_sites(1000000, 7);
  for (int i = 0; i < 3; i++) {
    alg_reset();
    labels_reset();
    auto start = clock_type::now();
    alg_add_sites(xy.data(), 1000000, nullptr, nullptr);
    add.push_back(ms_since(start));
  }
  report(state, whole, "load_");
  report(state, read, "read_");
  report(state, add, "add_");
  idle_enabled = true;
}
BENCHMARK(BM_load_a_million_lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// At 1,000,000 sites: 100 one-pixel steps forwards from the given
// percentage of the range and 100 back, each a frame; beside the frames
// the engine's moves alone (engine_), the steps each way (forwards_,
// backwards_) and the viewer's processor time a frame (cpu_).
void BM_steps_at_a_million(benchmark::State &state) {
  load_sites(random_sites(1000000, 11), false);
  frame_to((float)(state.range(0) / 100.0 * wfac));
  std::vector<double> frames, engine, cpu, ways[2];
  for (auto _ : state)
    for (int direction : {1, -1})
      for (int i = 0; i < 100; i++) {
        double engine_ms = 0.0, cpu_start = cpu_ms();
        double ms =
            frame_to((float)((double)sweep + (double)direction / (double)width), &engine_ms);
        cpu.push_back(cpu_ms() - cpu_start);
        frames.push_back(ms);
        engine.push_back(engine_ms);
        ways[direction > 0 ? 0 : 1].push_back(ms);
      }
  report(state, frames);
  report(state, engine, "engine_");
  report(state, cpu, "cpu_");
  report(state, ways[0], "forwards_");
  report(state, ways[1], "backwards_");
  idle_enabled = true;
}
BENCHMARK(BM_steps_at_a_million)
    ->Arg(10)
    ->Arg(50)
    ->Arg(90)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// At 1,000,000 sites, the idle work done: whole-range jumps to the
// scrollbar's end and back, again and again.
void BM_repeated_jumps_at_a_million(benchmark::State &state) {
  double idle_ms = load_sites(random_sites(1000000, 13), true);
  std::vector<double> there, there_engine, there_cpu, back;
  for (auto _ : state) {
    double engine = 0.0, cpu_start = cpu_ms();
    there.push_back(frame_to(wfac, &engine));
    there_cpu.push_back(cpu_ms() - cpu_start);
    there_engine.push_back(engine);
    back.push_back(frame_to(0.0f));
  }
  report(state, there, "there_");
  report(state, there_engine, "there_engine_");
  report(state, there_cpu, "there_cpu_");
  report(state, back, "back_");
  state.counters["idle_ms"] = idle_ms;
  state.counters["kept_mb"] = (double)alg_get_kept().bytes / 1048576.0;
}
BENCHMARK(BM_repeated_jumps_at_a_million)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  std::string name = start_private_xvfb(XVFB_PATH, server, "2000x1300x24");
  if (name.empty()) {
    std::fprintf(stderr, "viewer_scale_bench: Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", name.c_str(), 1);
  static char program[] = "quorel";
  static char *args[] = {program, nullptr};
  quorel_start(1, args);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!file_of_a_million.empty())
    unlink(file_of_a_million.c_str());
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  return 0;
}
