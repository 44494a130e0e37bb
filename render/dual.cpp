// Delaunay pairs from the front's neighbours (see dual.h).
#include "dual.h"

#include <array>
#include <set>

#include "alg.h"

namespace {

std::set<std::array<double, 4>> seen;
std::vector<render_segment> segments;

} // namespace

void dual_reset() {
  seen.clear();
  segments.clear();
}

void dual_note_front() {
  for (const node *arc = alg_get_pfront(); arc && arc->next; arc = arc->next) {
    const node *up = arc->next;
    // The two pieces of a split arc belong to the same site.
    if (arc->x == up->x && arc->y == up->y)
      continue;
    std::array<double, 4> key{arc->x, arc->y, up->x, up->y};
    if (std::array<double, 2>{up->x, up->y} < std::array<double, 2>{arc->x, arc->y})
      key = {up->x, up->y, arc->x, arc->y};
    if (seen.insert(key).second)
      segments.push_back({key[0], key[1], key[2], key[3]});
  }
}

const std::vector<render_segment> &dual_segments() {
  return segments;
}
