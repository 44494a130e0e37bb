// Frame time of the viewer: `update` (engine replay to the new sweep
// position plus the full redraw, synchronised with the X server) while the
// sweep crosses 1,000 random sites in 1-pixel steps forwards and back, for
// a jump across the whole range in one step, for the frames of Play and for
// the motions of a dragged site; then the jump and the steps again across
// 100,000 sites, and the Event Queue's text there. Presentation mode's
// frames (drawn by the renderer with cairo at 1920x1080) are timed the same
// way beside them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alg.h"
#include "event_queue.h"
#include "private_xvfb.h"
#include "queries.h"
#include "quorel_state.h"
#include "site_labels.h"
#include "status_text.h"

namespace {

constexpr int site_count = 1000;
pid_t server = -1;

// A private Xvfb on a display number it picks itself; false when none starts.
bool start_server() {
  std::string name = start_private_xvfb(XVFB_PATH, server, "2000x1300x24");
  if (name.empty())
    return false;
  setenv("DISPLAY", name.c_str(), 1);
  return true;
}

void stop_server() {
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
}

// `count` random sites in the visible part of the world, in place of any
// others, and the sweep at the left border.
void load_random_sites(int count) {
  alg_reset();
  std::mt19937 random(20261216);
  double visible_height = (double)height / (double)bigdim;
  std::uniform_real_distribution<double> x(0.0, (double)wfac), y(0.0, visible_height);
  std::vector<double> xy;
  for (int i = 0; i < count; i++) {
    xy.push_back(x(random));
    xy.push_back(y(random));
  }
  alg_add_sites(xy.data(), count, nullptr, nullptr);
  // New labels, as a Load gives them: presentation frames and their
  // narration name the sites, and labels of the old set would name freed
  // records.
  labels_reset();
  labels_tidy();
  sites_changed();
  sweep = 0.0f;
  update();
  XSync(display, False);
}

// The viewer as the user starts it, with 1,000 random sites.
void start_viewer() {
  static char name[] = "quorel";
  static char *argv[] = {name, nullptr};
  quorel_start(1, argv);
  load_random_sites(site_count);
}

// Milliseconds that work takes (work ends with XSync where the server's
// share counts).
template <class Work> double ms_of(Work &&work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double frame_ms() {
  return ms_of([] {
    update();
    XSync(display, False);
  });
}

// CPU time of this process and of the X server, so that frame costs can be
// told apart from waiting for a shared machine's cores.
double process_cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

double server_cpu_ms() {
  std::ifstream in("/proc/" + std::to_string(server) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis; utime and stime
  // are the 12th and 13th of them, in clock ticks.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 1; i <= 13 && fields >> field; i++)
    if (i >= 12)
      ticks += std::stod(field);
  return ticks * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

// Counts the CPU both sides spend from its making to per_frame.
struct cpu_meter {
  double client = process_cpu_ms(), server_side = server_cpu_ms();
  void per_frame(benchmark::State &state, size_t frames) {
    state.counters["client_cpu_ms"] = (process_cpu_ms() - client) / (double)frames;
    state.counters["server_cpu_ms"] = (server_cpu_ms() - server_side) / (double)frames;
  }
};

void report(benchmark::State &state, std::vector<double> &frames) {
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames[frames.size() / 2];
  state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
  state.counters["worst_ms"] = frames.back();
  state.counters["frames"] = (double)frames.size();
}

// One iteration: the sweep from the left border to the right one in steps
// of one pixel, as the scrollbar's step does it, and back again.
void BM_update_pixel_steps(benchmark::State &state) {
  std::vector<double> frames;
  for (auto _ : state) {
    for (int direction : {1, -1})
      for (unsigned i = 0; i < width; i++) {
        sweep = (float)((double)sweep + (double)direction / (double)width);
        frames.push_back(frame_ms());
      }
  }
  report(state, frames);
}
BENCHMARK(BM_update_pixel_steps)->Unit(benchmark::kMillisecond)->Iterations(3);

// One iteration: a jump from the left border across the whole range, as a
// fast drag of the thumb does it, and one back.
void BM_update_full_jump(benchmark::State &state) {
  std::vector<double> frames;
  for (auto _ : state) {
    for (float to : {wfac, 0.0f}) {
      sweep = to;
      frames.push_back(frame_ms());
    }
  }
  report(state, frames);
}
BENCHMARK(BM_update_full_jump)->Unit(benchmark::kMillisecond)->Iterations(20);

// One iteration: the frames Play makes at its default speed (the square in
// 8 seconds at 60 frames a second) across the square: thumb, engine,
// redraw with the event highlight, and the status line. Each must fit in
// the 1/60 second a frame has.
void BM_play_frames(benchmark::State &state) {
  const double step = 1.0 / (8.0 * 60.0);
  std::vector<double> frames;
  for (auto _ : state) {
    sweep = 0.0f;
    update();
    while (sweep < wfac) {
      sweep = (float)((double)sweep + step);
      frames.push_back(ms_of([&] {
        set_thumb((double)sweep / (double)wfac);
        update();
        XSync(display, False);
      }));
    }
  }
  sweep = 0.0f;
  update();
  report(state, frames);
  state.counters["budget_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_play_frames)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two halves of a jump frame apart: the engine's replay alone, and the
// redraw alone at the far end.
void BM_jump_replay_only(benchmark::State &state) {
  std::vector<double> frames;
  for (auto _ : state) {
    for (float to : {wfac, 0.0f}) {
      frames.push_back(ms_of([&] { set_engine_sweep((double)to); }));
    }
  }
  sweep = 0.0f;
  report(state, frames);
}
BENCHMARK(BM_jump_replay_only)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_redraw_at(benchmark::State &state) {
  sweep = (float)(state.range(0) / 100.0 * wfac);
  set_engine_sweep((double)sweep);
  std::vector<double> frames;
  for (auto _ : state) {
    frames.push_back(ms_of([&] {
      refresh();
      XSync(display, False);
    }));
  }
  sweep = 0.0f;
  set_engine_sweep(0.0);
  report(state, frames);
}
BENCHMARK(BM_redraw_at)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(50);

// One iteration: the leftmost site dragged through the viewer's own actions
// 100 pixels down and right in 1-pixel motions and dropped, each motion
// timed (the engine's move plus the redraw), with the sweep at the given
// percentage of its range. The leftmost site is the worst case: with the
// sweep past it, each motion sweeps back before it and forwards again over
// almost every event.
void BM_drag_steps(benchmark::State &state) {
  sweep = (float)(state.range(0) / 100.0 * wfac);
  update();
  std::vector<double> frames;
  for (auto _ : state) {
    node *leftmost = nullptr;
    for (node *n = alg_get_sched(); n && !leftmost; n = n->next)
      if (n->type == SITE)
        leftmost = n;
    int px = (int)(leftmost->x * bigdim + 0.5), py = (int)(leftmost->y * bigdim + 0.5);
    if (!drag_press((double)px / bigdim, (double)py / bigdim))
      state.SkipWithError("no site under the pointer");
    XEvent motion{};
    motion.type = MotionNotify;
    for (int i = 1; i <= 100; i++) {
      motion.xmotion.x = px + i;
      motion.xmotion.y = py + i;
      frames.push_back(ms_of([&] {
        DoDrag(nullptr, &motion, nullptr, nullptr);
        XSync(display, False);
      }));
    }
    DoDrop(nullptr, nullptr, nullptr, nullptr);
  }
  load_random_sites(site_count);
  report(state, frames);
  state.counters["budget_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_drag_steps)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The jump and the one-pixel steps across 100,000 sites (registered last:
// they replace the 1,000 sites the others use).
void BM_update_full_jump_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  BM_update_full_jump(state);
}
BENCHMARK(BM_update_full_jump_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(5);

// One iteration: 100 one-pixel steps forwards from the given percentage of
// the range and 100 back, across 100,000 sites.
void BM_pixel_steps_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  sweep = (float)(state.range(0) / 100.0 * wfac);
  update();
  std::vector<double> frames;
  for (auto _ : state)
    for (int direction : {1, -1})
      for (int i = 0; i < 100; i++) {
        sweep = (float)((double)sweep + (double)direction / (double)width);
        frames.push_back(frame_ms());
      }
  report(state, frames);
}
BENCHMARK(BM_pixel_steps_100000_sites)
    ->Arg(10)
    ->Arg(50)
    ->Arg(90)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A frame's parts apart across 100,000 sites: the engine's replay of a
// jump, the engine's replay of a one-pixel step, the redraw at a position,
// and the status line alone (as refresh brings it up to date: the edges
// counted by the redraw).
void BM_jump_replay_only_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  BM_jump_replay_only(state);
}
BENCHMARK(BM_jump_replay_only_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_step_replay_only_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  sweep = 0.5f * wfac;
  set_engine_sweep((double)sweep);
  std::vector<double> frames;
  for (auto _ : state)
    for (int direction : {1, -1})
      for (int i = 0; i < 100; i++) {
        sweep = (float)((double)sweep + (double)direction / (double)width);
        frames.push_back(ms_of([&] { set_engine_sweep((double)sweep); }));
      }
  report(state, frames);
}
BENCHMARK(BM_step_replay_only_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_redraw_at_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  BM_redraw_at(state);
}
BENCHMARK(BM_redraw_at_100000_sites)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_status_line_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  sweep = 0.5f * wfac;
  set_engine_sweep((double)sweep);
  std::vector<double> frames;
  for (auto _ : state) {
    frames.push_back(ms_of([&] {
      alg_counts counts = alg_get_counts();
      status_refresh(&counts);
    }));
  }
  report(state, frames);
}
BENCHMARK(BM_status_line_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(20);

// The Event Queue's text, which every frame makes again while the panel is
// open: the first 200 events listed, the rest of the schedule ahead walked
// to count them.
void BM_event_queue_text_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  sweep = 0.5f * wfac;
  set_engine_sweep((double)sweep);
  std::vector<double> frames;
  for (auto _ : state) {
    frames.push_back(ms_of([&] { benchmark::DoNotOptimize(event_queue_text(200)); }));
  }
  report(state, frames);
}
BENCHMARK(BM_event_queue_text_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_update_pixel_steps_100000_sites(benchmark::State &state) {
  load_random_sites(100000);
  BM_update_pixel_steps(state);
}
BENCHMARK(BM_update_pixel_steps_100000_sites)->Unit(benchmark::kMillisecond)->Iterations(1);

// Presentation mode at 1920x1080 for the benchmarks below, the specified
// window's size and mode back after them. The drawing area itself keeps
// its size: the frame is drawn into an off-screen picture of the new size
// and copied to the window, as every frame is.
struct presentation_frames {
  unsigned old_width = width, old_height = height;
  presentation_frames() {
    presentation = 1;
    resize(1920, 1080);
  }
  ~presentation_frames() {
    presentation = 0;
    resize(old_width, old_height);
  }
  static void resize(unsigned w, unsigned h) {
    set_size(w, h);
    XFreePixmap(display, pixmap);
    pixmap = XCreatePixmap(display, window, width, height, depth);
    sites_changed();
    sweep = 0.0f;
    update();
  }
};

// Steps: from the middle of the range, 100 steps of one pixel forwards and
// 100 back, as the scrollbar's step makes them.
void presentation_steps(benchmark::State &state, int count) {
  load_random_sites(count);
  presentation_frames on;
  sweep = 0.5f * wfac;
  update();
  std::vector<double> frames;
  cpu_meter cpu;
  for (auto _ : state)
    for (int direction : {1, -1})
      for (int i = 0; i < 100; i++) {
        sweep = (float)((double)sweep + (double)direction / (double)bigdim);
        frames.push_back(frame_ms());
      }
  cpu.per_frame(state, frames.size());
  report(state, frames);
}

// Next and Previous: from the middle of the range, 100 events forwards and
// 100 back, each with its narration, as the buttons take them.
void presentation_event_steps(benchmark::State &state, int count) {
  load_random_sites(count);
  presentation_frames on;
  sweep = 0.5f * wfac;
  update();
  std::vector<double> frames;
  cpu_meter cpu;
  for (auto _ : state)
    for (bool forwards : {true, false})
      for (int i = 0; i < 100; i++) {
        frames.push_back(ms_of([&] {
          if (forwards)
            DoNext(nullptr, nullptr, nullptr);
          else
            DoPrevious(nullptr, nullptr, nullptr);
          XSync(display, False);
        }));
      }
  cpu.per_frame(state, frames.size());
  report(state, frames);
}

void presentation_jump(benchmark::State &state, int count) {
  load_random_sites(count);
  presentation_frames on;
  std::vector<double> frames;
  cpu_meter cpu;
  for (auto _ : state)
    for (float to : {wfac, 0.0f}) {
      sweep = to;
      frames.push_back(frame_ms());
    }
  cpu.per_frame(state, frames.size());
  report(state, frames);
}

void presentation_play(benchmark::State &state, int count) {
  load_random_sites(count);
  presentation_frames on;
  std::vector<double> frames;
  const double step = 1.0 / (8.0 * 60.0);
  cpu_meter cpu;
  for (auto _ : state) {
    sweep = 0.25f;
    update();
    for (int i = 0; i < 60; i++) {
      sweep = (float)((double)sweep + step);
      frames.push_back(ms_of([&] {
        set_thumb(thumb_of((double)sweep));
        update();
        XSync(display, False);
      }));
    }
  }
  // The sweep back to where each iteration starts is counted too.
  cpu.per_frame(state, frames.size());
  report(state, frames);
  state.counters["budget_ms"] = 1000.0 / 60.0;
}

void BM_presentation_steps(benchmark::State &state) {
  presentation_steps(state, (int)state.range(0));
}
BENCHMARK(BM_presentation_steps)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
void BM_presentation_event_steps(benchmark::State &state) {
  presentation_event_steps(state, (int)state.range(0));
}
BENCHMARK(BM_presentation_event_steps)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
void BM_presentation_full_jump(benchmark::State &state) {
  presentation_jump(state, (int)state.range(0));
}
BENCHMARK(BM_presentation_full_jump)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
void BM_presentation_play_frames(benchmark::State &state) {
  presentation_play(state, (int)state.range(0));
}
BENCHMARK(BM_presentation_play_frames)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!start_server()) {
    std::fprintf(stderr, "viewer_bench: Xvfb did not start\n");
    return 1;
  }
  start_viewer();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stop_server();
  return 0;
}
