// Frames the viewer draws from the pictures it keeps between frames equal
// frames drawn from the sites alone, pixel for pixel: the sweep stepping
// forwards and back, jumping, arriving at events from behind, with every
// view flag that changes the pictures, and after the site set changes. The
// same for presentation mode's frames, which repaint only the tiles that
// changed from layers they keep.
#include <gtest/gtest.h>

#include <X11/StringDefs.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alg.h"
#include "private_xvfb.h"
#include "quorel_state.h"
#include "site_labels.h"
#include "status_text.h"

namespace {

pid_t server = -1;

class ViewerKeptPictures : public testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string name = start_private_xvfb(XVFB_PATH, server);
    ASSERT_FALSE(name.empty()) << "Xvfb did not start";
    setenv("DISPLAY", name.c_str(), 1);
    static char program[] = "quorel";
    static char *argv[] = {program, nullptr};
    quorel_start(1, argv);
  }
  static void TearDownTestSuite() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  // What the tests change goes back to how start-up left it, whatever the
  // order they run in and wherever one stops.
  void TearDown() override {
    frames_from_scratch = false;
    most_kept_pictures = 0;
    set_view(1, 1, 0, 0);
    draw_queue = 0;
    alg_keep_states(kept_state_budget());
    if (presentation)
      set_presentation(0, start_width, start_height);
  }

  static unsigned start_width, start_height;
  // The mode and the drawing area's size, with an off-screen picture of
  // that size, as a resize of the window makes them.
  static void set_presentation(int on, unsigned w, unsigned h) {
    presentation = on;
    set_size(w, h);
    XFreePixmap(display, pixmap);
    pixmap = XCreatePixmap(display, window, width, height, depth);
    sites_changed();
  }

  static void set_view(int edges, int circles, int thick, int delaunay) {
    draw_edges = edges;
    draw_circles = circles;
    thick_lines = thick;
    draw_delaunay = delaunay;
    for (GC gc : {gcedge, gcpfront, gccircle, gcsweep, gcevent, gcdelaunay})
      XSetLineAttributes(display, gc, thick_lines ? 3 : 0, LineSolid, CapButt, JoinMiter);
  }

  // Random sites in place of any others (enough that the viewer keeps
  // several pictures across the sweep and thins them out), the sweep at
  // the left border.
  static void load_sites(int count, unsigned seed) {
    alg_reset();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0.0, (double)wfac),
        y(0.0, (double)height / (double)bigdim);
    for (int i = 0; i < count; i++)
      alg_add_site(x(random), y(random));
    // Labels for the new sites: presentation frames name them, and the
    // narration in their caption too.
    labels_reset();
    labels_tidy();
    sites_changed();
    sweep = 0.0f;
    update();
  }

  // A square grid of sites in place of any others: each cell's four
  // corners are cocircular, so the sweep makes edges of no length, which
  // the frames leave out of the picture and the counts.
  static void load_grid(int across, int down) {
    alg_reset();
    for (int i = 0; i < across; i++)
      for (int j = 0; j < down; j++)
        alg_add_site((i + 0.5) * (double)wfac / across,
                     (j + 0.5) * ((double)height / (double)bigdim) / down);
    labels_reset();
    labels_tidy();
    sites_changed();
    sweep = 0.0f;
    update();
  }

  static std::vector<char> pixels() {
    XImage *image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<char> out(image->data, image->data + (size_t)image->bytes_per_line * height);
    XDestroyImage(image);
    return out;
  }

  // The frame at `to` as update draws it, and drawn again from scratch;
  // the status line's counts, which come from the pictures, as a walk of
  // the whole state counts them.
  static void expect_same_frame_at(float to, const char *how) {
    sweep = to;
    update();
    if (!presentation) {
      String label = nullptr;
      XtVaGetValues(status_widget, XtNlabel, &label, nullptr);
      const std::string counted = status_state_line((double)sweep);
      ASSERT_NE(std::string(label).find(counted), std::string::npos)
          << how << ": the status line at sweep " << to << " is\n"
          << label << "\nwhere a walk of the state counts\n"
          << counted;
    }
    std::vector<char> kept = pixels();
    frames_from_scratch = true;
    refresh();
    frames_from_scratch = false;
    std::vector<char> fresh = pixels();
    size_t differ = 0, first = kept.size();
    int most = 0;
    for (size_t i = 0; i < kept.size() && i < fresh.size(); i++)
      if (kept[i] != fresh[i]) {
        differ++;
        first = std::min(first, i);
        most = std::max(most, std::abs((int)(unsigned char)kept[i] - (int)(unsigned char)fresh[i]));
      }
    const size_t row = (size_t)width * 4;
    ASSERT_TRUE(kept == fresh) << how << ": the frame at sweep " << to
                               << " differs from one drawn from scratch in " << differ
                               << " bytes, the first at (" << first % row / 4 << ", " << first / row
                               << ") by up to " << most;
  }
};

unsigned ViewerKeptPictures::start_width = 0, ViewerKeptPictures::start_height = 0;

TEST_F(ViewerKeptPictures, FramesEqualFramesDrawnFromScratch) {
  load_sites(6000, 20261216);
  const float pixel = 1.0f / (float)width;
  struct Flags {
    const char *what;
    int edges, circles, thick, delaunay;
  };
  for (Flags f : {Flags{"default view", 1, 1, 0, 0}, Flags{"thick lines", 1, 1, 1, 0},
                  Flags{"no edges", 0, 1, 0, 0}, Flags{"Delaunay, no circles", 1, 0, 0, 1}}) {
    SCOPED_TRACE(f.what);
    set_view(f.edges, f.circles, f.thick, f.delaunay);
    // Forwards in steps of 3 pixels, then back in steps of 5.
    for (float s = 0.0f; s <= wfac * 1.3f; s += 3 * pixel)
      expect_same_frame_at(s, "stepping forwards");
    for (float s = wfac * 1.3f; s >= 0.0f; s -= 5 * pixel)
      expect_same_frame_at(s, "stepping back");
    // Jumps to and fro, and positions reached from just behind them.
    for (float s : {wfac, 0.2f * wfac, 0.9f * wfac, 0.5f * wfac, 0.0f, 0.7f * wfac}) {
      expect_same_frame_at(s, "a jump");
      set_engine_sweep(std::nextafter((double)s, -INFINITY));
      expect_same_frame_at(s, "arriving from behind");
    }
  }
}

// With few pictures allowed, every new one thins out the older ones: steps
// back then draw from pictures further behind, some of them made by frames
// that went back, and jumps land between them.
TEST_F(ViewerKeptPictures, ThinnedOutPicturesLeaveFramesAsDrawnFromScratch) {
  const float pixel = 1.0f / (float)width;
  for (size_t most : {size_t(2), size_t(3), size_t(5)}) {
    SCOPED_TRACE("at most " + std::to_string(most) + " pictures");
    most_kept_pictures = most;
    if (most == 2)
      load_grid(90, 60);
    else
      load_sites(6000, 20261217 + (unsigned)most);
    for (float s = 0.0f; s <= wfac; s += 7 * pixel)
      expect_same_frame_at(s, "stepping forwards");
    for (float s = wfac; s >= 0.3f * wfac; s -= 4 * pixel)
      expect_same_frame_at(s, "stepping back");
    for (float s : {0.8f * wfac, 0.35f * wfac, 0.6f * wfac, 0.1f * wfac})
      for (float step : {0.0f, 9 * pixel, -3 * pixel})
        expect_same_frame_at(s + step, "around a jump");
  }
}

// The engine puts a kept state back for a long jump, with the records of
// the history it was copied in, while the pictures know those of theirs.
TEST_F(ViewerKeptPictures, AStatePutBackLeavesNothingOfThePictures) {
  load_sites(6000, 7);
  alg_keep_states(size_t(1) << 30, 1000);
  long restores = alg_get_kept().restores;
  const float pixel = 1.0f / (float)width;
  for (float s : {wfac, 0.0f, 0.5f * wfac, wfac, 0.3f * wfac, 0.0f, 0.6f * wfac, 0.9f * wfac}) {
    expect_same_frame_at(s, "a jump");
    expect_same_frame_at(s + 4 * pixel, "a step after a jump");
  }
  EXPECT_GE(alg_get_kept().restores - restores, 3);
}

// A new site set, of the same size or another, drawn mid-sweep: nothing of
// the pictures of the old one shows.
TEST_F(ViewerKeptPictures, ANewSiteSetLeavesNothingOfTheOld) {
  for (auto [count, seed] : {std::pair{5000, 1u}, std::pair{5000, 2u}, std::pair{300, 3u}}) {
    load_sites(count, seed);
    for (float s = 0.0f; s <= wfac; s += 0.05f)
      expect_same_frame_at(s, "the new set");
  }
}

// Presentation frames repaint the tiles where the state changed, from a
// kept mask of the finished edges and kept layers of the sites, labels and
// legend: any tile missed, or a layer out of date, shows against a frame
// drawn from nothing. Few sites keep the labels; many make kept masks.
TEST_F(ViewerKeptPictures, PresentationFramesEqualFramesDrawnFromScratch) {
  start_width = width;
  start_height = height;
  set_presentation(1, 900, 600);
  struct Case {
    const char *what;
    int sites;
    int edges, circles, thick, delaunay, queue;
  };
  for (Case c : {Case{"labelled sites", 150, 1, 1, 0, 0, 0},
                 Case{"many sites, the default view", 3000, 1, 1, 0, 0, 0},
                 Case{"thick lines and the queue", 1500, 1, 1, 1, 0, 1},
                 Case{"Delaunay, no edges or circles", 1500, 0, 0, 0, 1, 0}}) {
    SCOPED_TRACE(c.what);
    set_view(c.edges, c.circles, c.thick, c.delaunay);
    draw_queue = c.queue;
    load_sites(c.sites, 20261217);
    const float pixel = 1.0f / (float)bigdim;
    for (float s = 0.0f; s <= wfac; s += 19 * pixel)
      expect_same_frame_at(s, "stepping forwards");
    for (float s = wfac; s >= 0.0f; s -= 23 * pixel)
      expect_same_frame_at(s, "stepping back");
    for (float s : {wfac, 0.2f * wfac, 0.9f * wfac, 0.5f * wfac, 0.0f, 0.7f * wfac}) {
      expect_same_frame_at(s, "a jump");
      expect_same_frame_at(s + pixel, "a step after a jump");
      set_engine_sweep(std::nextafter((double)s, -INFINITY));
      expect_same_frame_at(s, "arriving from behind");
    }
    // A site added mid-sweep.
    alg_add_site(0.95 * wfac, 0.5);
    labels_tidy();
    sites_changed();
    expect_same_frame_at(0.7f * wfac + 2 * pixel, "a site added");
  }
}

// Small steps across many sites make more kept masks than are kept, so
// that the oldest are thinned out, and steps back then pass several of
// them, small ones and ones longer than the gap between two masks, and go
// on from an older one without making new ones. Every step moves the kept
// layers; of the small ones every fifth frame is compared, which a tile
// missed on the way still shows in.
TEST_F(ViewerKeptPictures, PresentationStepsBackAcrossThinnedMasks) {
  start_width = width;
  start_height = height;
  set_presentation(1, 900, 600);
  load_sites(4000, 20261218);
  const float pixel = 1.0f / (float)bigdim;
  auto walk = [&](float from, float to, float step, int compare_every, const char *how) {
    int n = 0;
    for (float s = from; step > 0 ? s <= to : s >= to; s += step)
      if (++n % compare_every == 0) {
        expect_same_frame_at(s, how);
        if (HasFatalFailure())
          return;
      } else {
        sweep = s;
        update();
      }
  };
  walk(0.0f, wfac, 3 * pixel, 5, "stepping forwards");
  walk(wfac, 0.2f * wfac, -3 * pixel, 5, "stepping back");
  walk(0.2f * wfac, wfac, 3 * pixel, 5, "forwards again");
  walk(wfac, 0.0f, -70 * pixel, 1, "long steps back");
  // A jump forwards makes one mask of many edges; steps back from there.
  expect_same_frame_at(0.9f * wfac, "a jump");
  walk(0.9f * wfac, 0.7f * wfac, -pixel, 5, "stepping back after a jump");
}

} // namespace
