// Frames the viewer draws from the pictures it keeps between frames equal
// frames drawn from the sites alone, pixel for pixel: the sweep stepping
// forwards and back, jumping, arriving at events from behind, with every
// view flag that changes the pictures, and after the site set changes.
#include <gtest/gtest.h>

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
    set_view(1, 1, 0, 0);
    alg_keep_states(kept_state_budget());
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

  // The frame at `to` as update draws it, and drawn again from scratch.
  static void expect_same_frame_at(float to, const char *how) {
    sweep = to;
    update();
    std::vector<char> kept = pixels();
    frames_from_scratch = true;
    refresh();
    frames_from_scratch = false;
    std::vector<char> fresh = pixels();
    ASSERT_TRUE(kept == fresh) << how << ": the frame at sweep " << to
                               << " differs from one drawn from scratch";
  }
};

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

} // namespace
