// The status line's words for every way an event can change the front, with
// the numbers of the state they report.
#include "status_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "queries.h"

namespace {

struct Case {
  const char *what;
  std::vector<std::pair<double, double>> sites;
  double sweep;
  std::string event, state;
};

TEST(StatusText, NarratesTheLastEventAndCountsTheState) {
  const std::string dot = status_dot;
  const Case cases[] = {
      {"before every site",
       {{0.3, 0.3}},
       0.1,
       "no event yet: the sweep line has not reached a site",
       "sweep x = 0.100" + dot + "0 arcs, 0 circle events pending, 0 edges"},
      {"the first site",
       {{0.3, 0.3}},
       0.5,
       "site event at (0.300, 0.300): the first arc of the front",
       "sweep x = 0.500" + dot + "1 arc, 0 circle events pending, 0 edges"},
      {"a site that splits an arc",
       {{0.1, 0.5}, {0.3, 0.2}},
       0.3,
       "site event at (0.300, 0.200): splits the arc of (0.100, 0.500)",
       "sweep x = 0.300" + dot + "3 arcs, 0 circle events pending, 1 edge"},
      {"a site on a breakpoint",
       {{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5}},
       0.5,
       "site event at (0.500, 0.500): lands between the arcs of (0.100, 0.250) and (0.100, 0.750)",
       "sweep x = 0.500" + dot + "3 arcs, 0 circle events pending, 3 edges"},
      {"a site on the sweep line with another",
       {{0.2, 0.3}, {0.2, 0.6}},
       0.2,
       "site event at (0.200, 0.300): a new arc beside (0.200, 0.600) on the same sweep line",
       "sweep x = 0.200" + dot + "2 arcs, 0 circle events pending, 1 edge"},
      {"a circle event",
       {{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}},
       0.8,
       "circle event: the arc of (0.100, 0.500) vanishes; a Voronoi vertex at (0.410, 0.490)",
       "sweep x = 0.800" + dot + "4 arcs, 0 circle events pending, 3 edges"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    for (auto [x, y] : c.sites)
      ASSERT_EQ(alg_add_site(x, y), 0);
    alg_set_sweep(c.sweep);
    EXPECT_EQ(status_event_line(), c.event);
    EXPECT_EQ(status_state_line(c.sweep), c.state);
  }
  alg_reset();
}

// The viewer counts pending circle events from the front instead of the
// schedule: a circle event pending but linked from no arc, or an arc still
// linked to one withdrawn or applied, would show a wrong number.
TEST(StatusText, FrontCountsAgreeWithTheWholeStateAtEveryEvent) {
  struct Set {
    const char *what;
    int count;
    bool grid;
  };
  for (const Set &set :
       {Set{"random sites", 300, false}, Set{"a grid with shared x and y", 64, true}}) {
    SCOPED_TRACE(set.what);
    alg_reset();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    for (int i = 0; i < set.count; i++)
      if (set.grid)
        ASSERT_EQ(alg_add_site(0.1 + 0.1 * (i % 8), 0.1 + 0.1 * (i / 8)), 0);
      else
        ASSERT_EQ(alg_add_site(coordinate(random), coordinate(random)), 0);
    // Forwards over every event, then back over them in one jump and forwards
    // again in halves: the links left behind by undoing count too.
    std::vector<double> positions;
    for (const node *n = alg_get_sched(); n; n = n->next)
      positions.push_back(n->x);
    positions.push_back(3.0);
    for (int pass = 0; pass < 2; pass++) {
      for (size_t i = pass; i < positions.size(); i += 1 + pass) {
        alg_set_sweep(positions[i]);
        alg_counts whole = alg_get_counts();
        alg_counts front = status_counts_of_front(whole.edges);
        ASSERT_EQ(front.arcs, whole.arcs) << "at " << positions[i];
        ASSERT_EQ(front.pending_circles, whole.pending_circles) << "at " << positions[i];
      }
      alg_set_sweep(0.0);
    }
  }
  alg_reset();
}

} // namespace
