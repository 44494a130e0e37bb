// The site families of families.h.
#include "families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
std::vector<point> uniform(int count) {
  return random_sites(count, 2024 + count);
}

std::vector<point> circle(int count) {
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double t = 2 * M_PI * i / count;
    sites.emplace_back(on_grid(0.5 + 0.45 * std::cos(t)), on_grid(0.5 + 0.45 * std::sin(t)));
  }
  return sites;
}

// y = x^2 through the square, its vertex at the bottom: every site comes
// in at a new x and the front holds nearly all of them.
std::vector<point> parabola(int count) {
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double t = -1 + 2.0 * i / std::max(1, count - 1);
    sites.emplace_back(on_grid(0.5 + 0.45 * t), on_grid(0.05 + 0.9 * t * t));
  }
  return sites;
}

// The same turned on its side, opening towards the sweep: sites come in
// pairs at one x, the vertex first.
std::vector<point> parabola_transposed(int count) {
  std::vector<point> sites;
  for (const point &p : parabola(count))
    sites.emplace_back(p.second, p.first);
  return sites;
}

// Sites on a line lie at least 2e-5 apart, so that none is a duplicate of
// its neighbour: beyond 50,000 sites the line leaves the square.
double line_step(int count) {
  return std::max(1.0 / count, 2e-5);
}

std::vector<point> vertical_line(int count) {
  std::vector<point> sites;
  for (int i = 0; i < count; i++)
    sites.emplace_back(0.5, on_grid((i + 0.5) * line_step(count)));
  return sites;
}

std::vector<point> horizontal_line(int count) {
  std::vector<point> sites;
  for (int i = 0; i < count; i++)
    sites.emplace_back(on_grid((i + 0.5) * line_step(count)), 0.5);
  return sites;
}

int side_of(int count) {
  return std::max(2, static_cast<int>(std::lround(std::sqrt(static_cast<double>(count)))));
}

// Equal spacing, a multiple of the grid's step: every square of four
// neighbours is exactly cocircular.
std::vector<point> grid(int count) {
  int side = side_of(count);
  double step = on_grid(0.9 / side), origin = on_grid(0.05);
  std::vector<point> sites;
  for (int i = 0; i < side; i++)
    for (int j = 0; j < side; j++)
      sites.emplace_back(origin + i * step, origin + j * step);
  return sites;
}

// Rows a step apart, every other one shifted by half a step; with
// `exact_steps` both steps are multiples of the grid's step, so that the
// rows are exactly level and their quadruples exactly cocircular, else
// every point is computed in full doubles, as a program writing the
// lattice would.
std::vector<point> hexagonal(int count, bool exact_steps) {
  int side = side_of(count);
  double across = 0.9 / side, up = across * std::sqrt(3.0) / 2, origin = 0.05;
  if (exact_steps) {
    across = on_grid(across) - std::fmod(on_grid(across), 2 / grid_scale);
    up = on_grid(up);
    origin = on_grid(origin);
  }
  std::vector<point> sites;
  for (int row = 0; row < side; row++)
    for (int i = 0; i < side; i++)
      sites.emplace_back(origin + (i + (row % 2) * 0.5) * across, origin + row * up);
  return sites;
}

std::vector<point> hexagonal_on_grid(int count) {
  return hexagonal(count, true);
}

std::vector<point> hexagonal_in_doubles(int count) {
  return hexagonal(count, false);
}
} // namespace

const std::vector<site_family> &scale_families() {
  static const std::vector<site_family> families = {
      {"uniform", uniform},
      {"circle", circle},
      {"parabola", parabola},
      {"parabola_transposed", parabola_transposed},
      {"vertical_line", vertical_line},
      {"horizontal_line", horizontal_line},
      {"grid", grid},
      {"hexagonal_lattice", hexagonal_on_grid},
      {"hexagonal_lattice_doubles", hexagonal_in_doubles},
  };
  return families;
}

const site_family &scale_family(const std::string &name) {
  for (const site_family &f : scale_families())
    if (name == f.name)
      return f;
  fprintf(stderr, "no site family named %s\n", name.c_str());
  abort();
}
