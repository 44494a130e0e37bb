// Site labels against the engine: the order they are given in, what a
// change of the site set does to them, and a freed node handed out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alg.h"
#include "error.h"
#include "site_labels.h"

namespace {

class SiteLabels : public ::testing::Test {
protected:
  void SetUp() override {
    alg_reset();
    labels_reset();
  }
  void TearDown() override {
    alg_reset();
    labels_reset();
    error_clear();
  }
  static node *site_at(double x, double y) {
    double distance = 1.0;
    node *n = alg_closest_site(x, y, &distance);
    return distance == 0.0 ? n : nullptr;
  }
  static std::string name_at(double x, double y) {
    node *n = site_at(x, y);
    return n ? label_name(n) : "none";
  }
};

TEST_F(SiteLabels, AFileIsNumberedInItsOwnOrderNotTheSweepsOrder) {
  // Right to left, with a duplicate in the middle.
  const double xy[] = {0.9, 0.1, 0.5, 0.5, 0.1, 0.9, 0.5, 0.5, 0.3, 0.2};
  EXPECT_EQ(labels_add_sites(xy, 5, nullptr, nullptr), 0);
  EXPECT_EQ(name_at(0.9, 0.1), "p1");
  EXPECT_EQ(name_at(0.5, 0.5), "p2");
  EXPECT_EQ(name_at(0.1, 0.9), "p3");
  EXPECT_EQ(name_at(0.3, 0.2), "p4") << "a dropped duplicate took a number";
  EXPECT_EQ(labels_next(), 5);
}

TEST_F(SiteLabels, ChangesKeepTheNamesOfTheSitesThatStay) {
  const double xy[] = {0.2, 0.2, 0.4, 0.4, 0.6, 0.6};
  labels_add_sites(xy, 3, nullptr, nullptr);
  node *second = site_at(0.4, 0.4);
  ASSERT_EQ(alg_move_site(second, 0.45, 0.7), 0);
  labels_tidy();
  EXPECT_EQ(name_at(0.45, 0.7), "p2") << "the label did not follow the dragged site";

  ASSERT_EQ(alg_delete_site(site_at(0.2, 0.2)), 0);
  labels_tidy();
  // The freed record may come back for the next site: it must not be p1.
  ASSERT_EQ(alg_add_site(0.8, 0.3), 0);
  labels_tidy();
  EXPECT_EQ(name_at(0.8, 0.3), "p4");
  EXPECT_EQ(name_at(0.6, 0.6), "p3");
}

TEST_F(SiteLabels, GivenNumbersComeBackAndNumberingGoesOnAboveThem) {
  const double xy[] = {0.3, 0.3, 0.7, 0.7};
  const int numbers[] = {7, 2};
  alg_add_sites(xy, 2, nullptr, nullptr);
  labels_give(xy, 2, numbers);
  EXPECT_EQ(name_at(0.3, 0.3), "p7");
  EXPECT_EQ(name_at(0.7, 0.7), "p2");
  EXPECT_EQ(labels_next(), 8);

  ASSERT_EQ(alg_add_site(0.5, 0.1), 0);
  EXPECT_EQ(name_at(0.5, 0.1), "(0.500, 0.100)") << "an unlabelled site is named by its place";
  labels_tidy();
  EXPECT_EQ(name_at(0.5, 0.1), "p8");
}

} // namespace
