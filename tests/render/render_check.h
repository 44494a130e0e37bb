// Helpers for the renderer's tests: a private scratch directory, running
// quorel-render and other programs, engine set-ups, and reading pictures
// back (PNG through cairo, PDF pages through pdftoppm).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render.h"

using site = std::pair<double, double>;

// A fresh empty directory, removed with its contents on destruction.
struct scratch_dir {
  std::string path;
  scratch_dir();
  ~scratch_dir();
  std::string file(const std::string &name) const { return path + "/" + name; }
  std::vector<std::string> names() const; // sorted
};

struct run_result {
  int status = -1; // exit status; -1 when killed by a signal
  std::string out, err;
};
run_result run(const std::vector<std::string> &argv);
run_result run_render(const std::vector<std::string> &args);

// Random sites on a 2^-20 grid (exact in decimal with six digits is not
// needed: point files are written with %.17g here).
std::vector<site> random_sites(int count, unsigned seed);
void write_points(const std::string &path, const std::vector<site> &sites);
// Resets the engine and adds the sites at sweep 0.
void load_engine(const std::vector<site> &sites);

struct picture {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels; // 0xRRGGBB
  uint32_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};
picture read_png(const std::string &path);
// Page `page` (from 1) of a PDF, rasterised at `dpi`.
picture read_pdf_page(const std::string &path, int page, int dpi);
int pdf_pages(const std::string &path);

uint32_t rgb_of(const render_rgb &c);
// True when the colours differ by at most `slack` in every channel.
bool near_color(uint32_t a, uint32_t b, int slack = 8);
