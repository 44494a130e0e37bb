// The Voronoi edge list: new edges at the head, sharing between two arcs,
// removal only of the newest, reset, the debug dump and the fatal checks.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alg_internal.h"
#include "error.h"
#include "record_lists.h"
#include "text.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Arcs here are plain records of the test's own; the edge list never frees
// them.
class EdgesTest : public testing::Test {
protected:
  // Each arc starts with a null edge field, which add_edge requires: it aborts on an arc that
  // already has an edge, as the last tests show.
  node arcs[4] = {};
  // The edge list is shared engine state, read through alg_get_edges with no argument, so
  // resetting on both sides keeps one test's edges out of the next.
  void SetUp() override { alg_reset(); }
  void TearDown() override { alg_reset(); }
};

using EdgesDeathTest = EdgesTest;

TEST_F(EdgesTest, ANewEdgeStartsAtItsPointAndHeadsTheList) {
  // The last three numbers are the edge's a, b and c; a and b also give the start point, so x0, x1
  // and y0, y1 all begin there, as checked below.
  ASSERT_EQ(add_edge(LSLOPE, 0.25, 0.75, -2.0, &arcs[0]), 0);
  edge *older = arcs[0].edge;
  ASSERT_EQ(add_edge(LHORIZ, -0.1, 0.5, 0.0, &arcs[1]), 0);
  edge *e = arcs[1].edge;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(alg_get_edges(), e);
  EXPECT_EQ(e->next, older);
  EXPECT_EQ(older->next, nullptr);
  EXPECT_EQ(e->kind, LHORIZ);
  // The count starts at one, for the arc the edge was handed to.
  EXPECT_EQ(e->refs, 1);
  EXPECT_EQ(e->a, -0.1);
  EXPECT_EQ(e->b, 0.5);
  EXPECT_EQ(e->c, 0.0);
  EXPECT_EQ(e->x0, -0.1);
  EXPECT_EQ(e->x1, -0.1);
  EXPECT_EQ(e->y0, 0.5);
  EXPECT_EQ(e->y1, 0.5);
  EXPECT_EQ(older->kind, LSLOPE);
  EXPECT_EQ(older->c, -2.0);
  EXPECT_EQ(older->x0, 0.25);
  EXPECT_EQ(older->y1, 0.75);
}

TEST_F(EdgesTest, ASharedEdgeLivesUntilBothArcsGiveItBack) {
  add_edge(LSLOPE, 0.5, 0.5, 1.0, &arcs[0]);
  edge *e = arcs[0].edge;
  // Sharing is done by hand: a second arc points at the same edge and the count goes to two.
  arcs[1].edge = e;
  e->refs++;
  // Giving back one of two references clears only that arc's pointer; the edge stays listed while
  // one owner is left.
  unadd_edge(&arcs[0]);
  EXPECT_EQ(arcs[0].edge, nullptr);
  EXPECT_EQ(e->refs, 1);
  EXPECT_EQ(alg_get_edges(), e);
  unadd_edge(&arcs[1]); // freed here; the sanitizer build checks no use follows
  EXPECT_EQ(arcs[1].edge, nullptr);
  EXPECT_EQ(alg_get_edges(), nullptr);
}

TEST_F(EdgesTest, EdgesAreTakenBackNewestFirst) {
  for (int i = 0; i < 3; i++)
    add_edge(LVERT, 0.1 * i, 0.2, 0.0, &arcs[i]);
  std::vector<edge *> all = edge_list();
  ASSERT_EQ(all, (std::vector<edge *>{arcs[2].edge, arcs[1].edge, arcs[0].edge}));
  // Only the head of the list may be taken back, so the edges go in the reverse of their adding
  // order.
  unadd_edge(&arcs[2]);
  EXPECT_EQ(edge_list(), (std::vector<edge *>{all[1], all[2]}));
  unadd_edge(&arcs[1]);
  EXPECT_EQ(edge_list(), (std::vector<edge *>{all[2]}));
  unadd_edge(&arcs[0]);
  EXPECT_EQ(alg_get_edges(), nullptr);
}

// An older edge that keeps another owner is no broken order.
TEST_F(EdgesTest, GivingBackAnOlderSharedEdgeKeepsIt) {
  add_edge(LSLOPE, 0.5, 0.5, 1.0, &arcs[0]);
  edge *shared = arcs[0].edge;
  arcs[1].edge = shared;
  shared->refs++;
  add_edge(LVERT, 0.3, 0.3, 0.0, &arcs[2]);
  // The shared edge is no longer the head, yet nothing aborts, since dropping its count from two
  // to one unlinks nothing.
  unadd_edge(&arcs[0]);
  EXPECT_EQ(shared->refs, 1);
  EXPECT_EQ(edge_list(), (std::vector<edge *>{arcs[2].edge, shared}));
}

TEST_F(EdgesTest, ResetFreesEveryEdge) {
  // Resetting an empty list leaves the head null.
  reset_edges();
  EXPECT_EQ(alg_get_edges(), nullptr);
  for (int i = 0; i < 4; i++)
    add_edge(LVERT, 0.1 * i, 0.2, 0.0, &arcs[i]);
  reset_edges(); // leaks show up under the sanitizer build
  EXPECT_EQ(alg_get_edges(), nullptr);
}

TEST_F(EdgesTest, PrintListsTheAddressesNewestFirst) {
  CaptureStderr();
  print_edges();
  // With no edges the dump is just the name, the arrow and the terminating 0.
  EXPECT_EQ(GetCapturedStderr(), "edges->0\n");
  add_edge(LVERT, 0.1, 0.2, 0.0, &arcs[0]);
  add_edge(LVERT, 0.3, 0.2, 0.0, &arcs[1]);
  CaptureStderr();
  print_edges();
  std::string out = GetCapturedStderr();
  // 0x0* lets any number of leading zeros come before each address, newest first, ending in ->0.
  EXPECT_TRUE(testing::internal::RE::FullMatch(out, "edges->0x0*" + hex(arcs[1].edge) + "->0x0*" +
                                                        hex(arcs[0].edge) + "->0\n"))
      << out;
}

TEST_F(EdgesDeathTest, AnArcTracesOneEdgeAtATime) {
  add_edge(LVERT, 0.1, 0.2, 0.0, &arcs[0]);
  // The message gives the arc's address after two spaces, anchored to the whole of standard error.
  std::string message = "^  add_edge: 0x0*" + hex(&arcs[0]) + " already has an edge\n$";
  EXPECT_EXIT(add_edge(LVERT, 0.3, 0.2, 0.0, &arcs[0]), testing::KilledBySignal(SIGABRT),
              message.c_str());
}

TEST_F(EdgesDeathTest, TakingBackAnEdgeThatIsNotTheNewestAborts) {
  for (int i = 0; i < 3; i++)
    add_edge(LVERT, 0.1 * i, 0.2, 0.0, &arcs[i]);
  // arcs[2]'s edge heads the list, so taking back arcs[1]'s breaks the newest-first rule; the text
  // carries the same <{ }> framing error_set echoes with.
  std::string message =
      "<\\{sanity check: unadd'ing edge 0x0*" + hex(arcs[1].edge) + " - not next!\\}>";
  EXPECT_EXIT(unadd_edge(&arcs[1]), testing::KilledBySignal(SIGABRT), message.c_str());
}

} // namespace
