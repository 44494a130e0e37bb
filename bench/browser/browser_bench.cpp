// The browser mode's speed and size as a visitor meets them, measured on
// the site of its end-to-end tests: how long from asking for the page to
// the viewer's first picture in the browser, how long from a click in the
// page to the site drawn in its canvas, and what one session holds
// (processes, memory). Wall-clock times, set by hand: each includes the
// browser's and the server's own work, which is the point.
#include "apache_server.h"
#include "browser_site.h"
#include "launch.h"
#include "text.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const std::string page_url = "http://127.0.0.1/cgi-bin/webspawn?browser+quorel+-geometry+800x600";

// The one site all measurements share, started on first use. Sessions end
// ten seconds after their page is closed (the X server counts the grace
// period from its own start, before the page has come); the limits leave
// room for all.
BrowserSite *site() {
  static BrowserSite *shared = [] {
    auto *made = new BrowserSite;
    std::string why = missing_browser_facility();
    if (why.empty())
      why = made->start(VIEWER_PATH, WEB_CONF, "max_viewers=64\nmax_per_address=64\ngrace=10\n");
    if (!why.empty()) {
      std::cerr << "browser_bench: cannot set up the site: " << why << "\n";
      delete made;
      return static_cast<BrowserSite *>(nullptr);
    }
    return made;
  }();
  return shared;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// From opening the page to the viewer's picture in its canvas; the
// counter page_ms is the part until the page had arrived (webspawn's
// answer, once the session's program has shown its window).
void BM_BrowserFirstPicture(benchmark::State &state) {
  BrowserSite *s = site();
  if (s == nullptr)
    return state.SkipWithError("no site");
  double page_ms = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::string tab = s->browser->open_tab(page_url);
    while (!s->showing_viewer(tab, 800, 600))
      if (seconds_since(start) > 30) {
        std::cerr << "page state " << s->state_of(tab) << "\n" << s->logs();
        return state.SkipWithError("no picture within 30 s");
      }
    state.SetIterationTime(seconds_since(start));
    page_ms +=
        atof(s->browser->evaluate(tab, "performance.getEntriesByType('navigation')[0].responseEnd")
                 .c_str());
    s->browser->close_tab(tab);
  }
  state.counters["page_ms"] = benchmark::Counter(page_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BrowserFirstPicture)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// From a click in the page to the new site in the page's canvas, one
// click after another in a grid across the drawing area.
void BM_BrowserClickToPicture(benchmark::State &state) {
  BrowserSite *s = site();
  if (s == nullptr)
    return state.SkipWithError("no site");
  const std::string tab = s->browser->open_tab(page_url);
  if (!s->shows_viewer(tab, 800, 600))
    return state.SkipWithError("no picture");
  int n = 0;
  for (auto _ : state) {
    const int x = 80 + (n % 8) * 80, y = 80 + (n / 8) * 60;
    ++n;
    const Clock::time_point start = Clock::now();
    s->click_display(tab, x, y);
    while (s->marked(tab, x - 3, y - 3, 7, 7) == 0)
      if (seconds_since(start) > 10)
        return state.SkipWithError("no site drawn within 10 s");
    state.SetIterationTime(seconds_since(start));
  }
  s->browser->close_tab(tab);
}
BENCHMARK(BM_BrowserClickToPicture)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A number field of /proc/<pid>/<file> ("VmRSS:" or "Pss:" in kB, "PPid:").
long kilobytes(pid_t pid, const char *file, const std::string &field) {
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/" + file);
  const size_t at = text.find("\n" + field);
  return at == std::string::npos ? 0 : atol(text.c_str() + at + 1 + field.size());
}

// What one session with its page connected holds: its processes (the
// supervisor, the X server, the viewer and the bridge's handler of the
// page's connection) and their memory, resident and proportional (shared
// pages split among their users); the shared bridge apart.
void BM_BrowserSessionFootprint(benchmark::State &state) {
  BrowserSite *s = site();
  if (s == nullptr)
    return state.SkipWithError("no site");
  // Sessions of earlier measurements ended with their pages.
  if (!eventually([&] { return named(processes_with(s->marker), "Xvnc").empty(); }, 200))
    return state.SkipWithError("earlier sessions still run");
  const std::string tab = s->browser->open_tab(page_url);
  if (!s->shows_viewer(tab, 800, 600))
    return state.SkipWithError("no picture");
  for (auto _ : state) {
  }
  const std::vector<pid_t> all = processes_with(s->marker);
  std::vector<pid_t> bridges = named(all, "websockify");
  // The bridge that listens: its handlers of connections are its children.
  pid_t listener = -1;
  for (pid_t pid : bridges)
    if (std::find(bridges.begin(), bridges.end(), kilobytes(pid, "status", "PPid:")) ==
        bridges.end())
      listener = pid;
  double processes = 0, rss = 0, pss = 0;
  for (pid_t pid : all) {
    if (pid == listener)
      continue;
    processes += 1;
    rss += kilobytes(pid, "status", "VmRSS:");
    pss += kilobytes(pid, "smaps_rollup", "Pss:");
  }
  state.counters["processes"] = processes;
  state.counters["rss_MiB"] = rss / 1024;
  state.counters["pss_MiB"] = pss / 1024;
  state.counters["bridge_rss_MiB"] = kilobytes(listener, "status", "VmRSS:") / 1024.0;
  s->browser->close_tab(tab);
}
BENCHMARK(BM_BrowserSessionFootprint)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (BrowserSite *s = site())
    s->stop();
  return 0;
}
