// The status line's words for every way an event can change the front, with
// the numbers of the state they report.
#include "status_text.h"

#include <gtest/gtest.h>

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

} // namespace
