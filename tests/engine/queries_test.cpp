// The read-only questions a stepping viewer asks: which event comes next,
// which one was applied last and what it did, and the sizes of the state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "queries.h"
#include "sweep_support.h"

namespace {

class QueriesTest : public testing::Test {
protected:
  void TearDown() override { alg_reset(); }
};

bool site_is(const node *arc, double x, double y) {
  return arc && std::fabs(arc->x - x) <= 1e-12 && std::fabs(arc->y - y) <= 1e-12;
}

// Moves to the state right after `event`: from below its x, so that the
// event is applied and nothing after it.
void show_after(const node *event) {
  alg_set_sweep(std::nextafter(event->x, -1.0));
  alg_set_sweep(event->x);
}

} // namespace

// The worked circle event: three sites, each splitting an arc of the first,
// then the first's middle arc vanishes at the circle's centre.
TEST_F(QueriesTest, WorkedExampleNarratesEachEventAndCountsTheState) {
  load_sites({{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}});
  EXPECT_EQ(alg_last_applied(), nullptr);
  EXPECT_EQ(alg_effect_of(nullptr).effect, EFFECT_NONE);

  struct step {
    double x;
    int effect;
    double arc_x, arc_y;
    alg_counts counts;
  };
  const step steps[] = {
      {0.1, EFFECT_FIRST_ARC, 0, 0, {1, 0, 0}},
      {0.3, EFFECT_SPLIT, 0.1, 0.5, {3, 0, 1}},
      {0.4, EFFECT_SPLIT, 0.1, 0.5, {5, 1, 2}},
      {0.720161, EFFECT_VANISH, 0.1, 0.5, {4, 0, 3}},
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.x);
    const node *next = alg_next_event();
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->x, s.x, 5e-7);
    alg_set_sweep(next->x);
    EXPECT_EQ(alg_last_applied(), next);
    alg_event_effect e = alg_effect_of(next);
    EXPECT_EQ(e.effect, s.effect);
    if (s.effect != EFFECT_FIRST_ARC) {
      EXPECT_TRUE(site_is(e.arc, s.arc_x, s.arc_y));
    }
    alg_counts c = alg_get_counts();
    EXPECT_EQ(c.arcs, s.counts.arcs);
    EXPECT_EQ(c.pending_circles, s.counts.pending_circles);
    EXPECT_EQ(c.edges, s.counts.edges);
    if (s.effect == EFFECT_VANISH) {
      EXPECT_NEAR(e.vertex_x, 0.41, 1e-12);
      EXPECT_NEAR(e.vertex_y, 0.49, 1e-12);
    }
  }
  EXPECT_EQ(alg_next_event(), nullptr);
}

// A site inside the pending circle splits the arc that was to vanish: the
// circle event is withdrawn, leaves the schedule, and stepping never meets
// it, nor an event of its circle.
TEST_F(QueriesTest, WithdrawnCircleEventIsNeverNextNorLastApplied) {
  load_sites({{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}, {0.5, 0.49}});
  alg_note_withdrawn(8);
  alg_set_sweep(0.5);
  long count;
  const node *noted = alg_withdrawn(&count);
  ASSERT_EQ(count, 1) << "the fixture no longer withdraws the circle event";
  const node dead = noted[0];
  auto of_dead_circle = [&](const node *n) {
    return n->type != SITE && n->x == dead.x && n->y == dead.y && n->radius == dead.radius;
  };
  for (const node *n = alg_get_sched(); n; n = n->next)
    EXPECT_FALSE(of_dead_circle(n)) << "the withdrawn event stays in the schedule";
  for (const node *n = alg_next_event(); n; n = alg_next_event()) {
    EXPECT_FALSE(of_dead_circle(n));
    alg_set_sweep(n->x);
    EXPECT_FALSE(of_dead_circle(alg_last_applied()));
  }
  alg_set_sweep(dead.x + 1.0);
  EXPECT_FALSE(of_dead_circle(alg_last_applied()));
}

// The three ways a site can meet the front besides splitting an arc.
TEST_F(QueriesTest, SiteEventsThatSplitNoArcSayWhereTheyLanded) {
  struct fixture {
    const char *name;
    // The event looked at is the last applied one; of two sites with the
    // same x the one added first is applied last.
    std::vector<point> sites;
    int effect;
    point arc, other;
  };
  const fixture fixtures[] = {
      {"below a site on the same sweep line",
       {{0.2, 0.3}, {0.2, 0.6}},
       EFFECT_BESIDE,
       {0.2, 0.6},
       {}},
      {"above the highest site on the same sweep line",
       {{0.2, 0.6}, {0.2, 0.3}},
       EFFECT_BESIDE,
       {0.2, 0.3},
       {}},
      {"on the breakpoint of two level sites",
       {{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5}},
       EFFECT_ON_BREAKPOINT,
       {0.1, 0.25},
       {0.1, 0.75}},
  };
  for (const fixture &f : fixtures) {
    SCOPED_TRACE(f.name);
    load_sites(f.sites);
    alg_set_sweep(0.6);
    const node *last = alg_last_applied();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->type, SITE);
    alg_event_effect e = alg_effect_of(last);
    EXPECT_EQ(e.effect, f.effect);
    EXPECT_TRUE(site_is(e.arc, f.arc.first, f.arc.second));
    if (f.effect == EFFECT_ON_BREAKPOINT) {
      EXPECT_TRUE(site_is(e.other, f.other.first, f.other.second));
    }
    alg_reset();
  }
}

// Stepping forwards event by event and back again with alg_applied_before
// passes through the same states in reverse: each step back undoes exactly
// one event.
TEST_F(QueriesTest, SteppingBackRetracesTheStepsForward) {
  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    load_sites(random_sites(25, seed));
    std::vector<std::vector<std::string>> states;
    std::vector<const node *> events;
    for (const node *n = alg_next_event(); n; n = alg_next_event()) {
      show_after(n);
      events.push_back(alg_last_applied());
      states.push_back(engine_state());
    }
    ASSERT_GT(events.size(), 25u);
    for (size_t i = events.size() - 1; i > 0; i--) {
      const node *before = alg_applied_before(alg_last_applied());
      ASSERT_EQ(before, events[i - 1]) << "step " << i;
      show_after(before);
      ASSERT_EQ(state_difference(engine_state(), states[i - 1]), "") << "step " << i;
    }
    EXPECT_EQ(alg_applied_before(alg_last_applied()), nullptr);
    alg_reset();
  }
}
