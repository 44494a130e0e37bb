// Front recomputation: where a traced edge end is drawn once its breakpoint
// has left the square, and the height two breakpoints share when they meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "alg.h"

namespace {
using point = std::pair<double, double>;

class FrontTest : public testing::Test {
protected:
  void TearDown() override { alg_reset(); }
};

// Two sites whose edge, a 45-degree line, leaves the square on both sides.
// The second site splits the first one's arc at (0.2, 0.5), and the two
// breakpoints run apart along the edge; far beyond the square they are
// outside it, so the ends must stay where the edge leaves the square. The
// expected points are where the line through (0.2, 0.5) with that slope
// meets the border, worked out by hand.
TEST_F(FrontTest, TracedEndsStopWhereTheEdgeLeavesTheSquare) {
  struct Case {
    const char *exits;
    point first, second; // the second splits the first one's arc
    double sweep;
    point ends[2]; // in either order
  } cases[] = {
      // Edge y = 0.7 - x: down the right across y = 0, up the left across
      // x = 0 (the breakpoint there is above and left of the square).
      {"bottom and left", {0.2, 0.3}, {0.4, 0.5}, 3.0, {{0.7, 0.0}, {0.0, 0.7}}},
      // Edge y = x + 0.3: up the right across y = 1 (the breakpoint lies
      // below y = 2 there), down the left across x = 0.
      {"top and left", {0.2, 0.7}, {0.4, 0.5}, 3.0, {{0.7, 1.0}, {0.0, 0.3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exits);
    alg_reset();
    ASSERT_EQ(alg_add_site(c.first.first, c.first.second), 0);
    ASSERT_EQ(alg_add_site(c.second.first, c.second.second), 0);
    alg_set_sweep(c.sweep);
    const edge *e = alg_get_edges();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->next, nullptr);
    point got[2] = {{e->x0, e->y0}, {e->x1, e->y1}};
    std::sort(got, got + 2);
    point want[2] = {c.ends[0], c.ends[1]};
    std::sort(want, want + 2);
    for (int i = 0; i < 2; i++) {
      EXPECT_NEAR(got[i].first, want[i].first, 1e-12) << "end " << i;
      EXPECT_NEAR(got[i].second, want[i].second, 1e-12) << "end " << i;
    }
    // Back inside, the ends follow their breakpoints again: both lie on
    // the edge strictly inside the square.
    alg_set_sweep(0.42);
    for (point p : {point{e->x0, e->y0}, point{e->x1, e->y1}}) {
      EXPECT_GT(p.first, 0.0);
      EXPECT_GT(p.second, 0.0);
      EXPECT_LT(p.second, 1.0);
    }
  }
}

// Just before a circle event the vanishing arc's two breakpoints are less
// than 1e-5 apart: they get one height, so the arc gets the key of the arc
// below with the next sub-key and is drawn as nothing. Earlier, they are
// still apart and so is the arc's visible part.
TEST_F(FrontTest, BreakpointsLessThanOneStepApartShareTheirHeight) {
  struct Case {
    double before_event; // how far the sweep stands before the event
    bool one_height;
  } cases[] = {{1e-7, true}, {1e-8, true}, {1e-2, false}};
  for (Case c : cases) {
    SCOPED_TRACE(c.before_event);
    alg_reset();
    for (point s : {point{0.1, 0.5}, point{0.3, 0.2}, point{0.4, 0.8}})
      ASSERT_EQ(alg_add_site(s.first, s.second), 0);
    alg_set_sweep(0.5);
    const node *circle = nullptr;
    for (const node *n = alg_get_sched(); n; n = n->next)
      if (n->type == CIRCLE)
        circle = n;
    ASSERT_NE(circle, nullptr);
    alg_set_sweep(circle->x - c.before_event);
    const node *arc = circle->link;
    ASSERT_NE(arc->prev, nullptr);
    ASSERT_NE(arc->next, nullptr);
    if (c.one_height) {
      EXPECT_EQ(arc->loy, arc->hiy);
      EXPECT_EQ(arc->key, arc->prev->key);
      EXPECT_EQ(arc->subkey, arc->prev->subkey + 1);
    } else {
      EXPECT_LT(arc->loy, arc->hiy);
      EXPECT_GT(arc->key, arc->prev->key);
    }
  }
}
} // namespace
