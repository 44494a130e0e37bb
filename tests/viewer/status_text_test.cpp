// The status line's words for every way an event can change the front, in
// the sites' labels, with the numbers of the state they report.
#include "status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "queries.h"
#include "site_labels.h"

namespace {

// One scenario: the sites as (x, y) pairs in the order they are added, which fixes their labels
// p1, p2 and so on; the sweep position; and the exact event and state lines expected there.
struct Case {
  const char *what;
  std::vector<std::pair<double, double>> sites;
  double sweep;
  std::string event, state;
};

TEST(StatusText, NarratesTheLastEventAndCountsTheState) {
  const std::string dot = status_dot;
  // For example, in "a site that splits an arc", p2 reached at sweep 0.3 splits p1's arc into two
  // pieces with p2's arc between them, so the state line counts 3 arcs and 1 edge.
  const Case cases[] = {
      {"before every site",
       {{0.3, 0.3}},
       0.1,
       "no event yet: the sweep line has not reached a site",
       "sweep x = 0.100" + dot + "0 arcs, 0 circle events pending, 0 edges"},
      {"the first site",
       {{0.3, 0.3}},
       0.5,
       "p1 at (0.300, 0.300): site event, the first arc of the front",
       "sweep x = 0.500" + dot + "1 arc, 0 circle events pending, 0 edges"},
      {"a site that splits an arc",
       {{0.1, 0.5}, {0.3, 0.2}},
       0.3,
       "p2 at (0.300, 0.200): site event, splits the arc of p1",
       "sweep x = 0.300" + dot + "3 arcs, 0 circle events pending, 1 edge"},
      {"a site on a breakpoint",
       {{0.1, 0.25}, {0.1, 0.75}, {0.5, 0.5}},
       0.5,
       "p3 at (0.500, 0.500): site event, lands between the arcs of p1 and p2; Voronoi "
       "vertex at (0.222, 0.500)",
       "sweep x = 0.500" + dot + "3 arcs, 0 circle events pending, 3 edges"},
      {"a site on the sweep line with another",
       {{0.2, 0.3}, {0.2, 0.6}},
       0.2,
       "p2 at (0.200, 0.600): site event, a new arc beside p1 on the same sweep line; p1 "
       "at (0.200, 0.300): site event, a new arc beside p2 on the same sweep line",
       "sweep x = 0.200" + dot + "2 arcs, 0 circle events pending, 1 edge"},
      {"a circle event",
       {{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}},
       0.8,
       "circle event of p2, p1, p3: the arc of p1 vanishes; Voronoi vertex at (0.410, 0.490), "
       "radius 0.310",
       "sweep x = 0.800" + dot + "4 arcs, 0 circle events pending, 3 edges"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both the engine and the labels are cleared so that each case numbers its sites from p1 and
    // nothing of the previous case remains.
    alg_reset();
    labels_reset();
    std::vector<double> xy;
    // The pairs are flattened into interleaved x, y values, while the count passed is the number
    // of sites, not of doubles.
    for (auto [x, y] : c.sites) {
      xy.push_back(x);
      xy.push_back(y);
    }
    ASSERT_EQ(labels_add_sites(xy.data(), (long)c.sites.size(), nullptr, nullptr), 0);
    // The sweep is set only after every site is in, so the event line narrates the last event at
    // or before that position.
    alg_set_sweep(c.sweep);
    EXPECT_EQ(status_event_line(), c.event);
    EXPECT_EQ(status_state_line(c.sweep), c.state);
  }
  // This leaves no sites behind for later tests in the same process.
  alg_reset();
}

} // namespace
