// Loads a small set into a fresh engine with the viewer's labels (p1, p2, ... in the order given),
// as both the narration and the Event Queue name sites by them.
#pragma once

#include <utility>
#include <vector>

#include "alg.h"
#include "site_labels.h"

using points = std::vector<std::pair<double, double>>;

inline void load(const points &sites) {
  alg_reset();
  labels_reset();
  std::vector<double> xy;
  for (auto [x, y] : sites) {
    xy.push_back(x);
    xy.push_back(y);
  }
  labels_add_sites(xy.data(), (long)sites.size(), nullptr, nullptr);
}
