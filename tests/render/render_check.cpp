// Helpers for the renderer's tests (see render_check.h).
#include "render_check.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "alg.h"
#include "text.h"

// Helpers for the renderer's tests: a temporary directory that removes its files and itself on
// destruction, running a program with its standard output and error sent to files in such a
// directory, random sites written as point files or loaded into the engine, and pictures read back
// as 0xRRGGBB pixels. PNGs are read through cairo, and PDF pages are first rasterised by pdftoppm
// into a scratch_dir. That directory lives only until read_pdf_page returns, after read_png has
// loaded the page.
scratch_dir::scratch_dir() {
  char name[] = "/tmp/render_test.XXXXXX";
  if (mkdtemp(name) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path = name;
}

scratch_dir::~scratch_dir() {
  // Only listed names are unlinked, so a subdirectory left inside makes rmdir fail and the
  // directory stays; tests remove such directories first.
  for (const std::string &n : names())
    unlink(file(n).c_str());
  rmdir(path.c_str());
}

std::vector<std::string> scratch_dir::names() const {
  return names_in(path);
}

run_result run(const std::vector<std::string> &argv) {
  scratch_dir io;
  const std::string out = io.file("out"), err = io.file("err");
  const pid_t pid = fork();
  // In the child, descriptors 1 and 2 become the two files; if execv fails the child exits 127,
  // which the parent reports as that status.
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char *> args;
    for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run_result r;
  // A run killed by a signal reports -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

run_result run_render(const std::vector<std::string> &args) {
  std::vector<std::string> argv{QUOREL_RENDER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

std::vector<site> random_sites(int count, unsigned seed) {
  std::mt19937 rng(seed);
  // Integers 0 to 2^20 divided by 2^20 give dyadic coordinates from 0.0 to exactly 1.0, which
  // %.17g writes and reads back unchanged.
  std::uniform_int_distribution<int> grid(0, 1 << 20);
  std::vector<site> sites;
  for (int i = 0; i < count; i++)
    sites.emplace_back(grid(rng) / 1048576.0, grid(rng) / 1048576.0);
  return sites;
}

void write_points(const std::string &path, const std::vector<site> &sites) {
  FILE *f = fopen(path.c_str(), "w");
  fputs("# test sites\n", f);
  for (const site &s : sites)
    fprintf(f, "%.17g %.17g\n", s.first, s.second);
  fclose(f);
}

void load_engine(const std::vector<site> &sites) {
  alg_reset();
  alg_set_sweep(0.0);
  for (const site &s : sites)
    alg_add_site(s.first, s.second);
}

picture read_png(const std::string &path) {
  picture p;
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.w = cairo_image_surface_get_width(s);
    p.h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    // Each pixel is a native-endian 32-bit word; masking with 0xffffff drops alpha, leaving
    // 0xRRGGBB. A PNG that fails to load gives a 0x0 picture with no pixels.
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++)
        p.pixels.push_back(*reinterpret_cast<const uint32_t *>(data + y * stride + 4 * x) &
                           0xffffff);
  }
  cairo_surface_destroy(s);
  return p;
}

picture read_pdf_page(const std::string &path, int page, int dpi) {
  scratch_dir d;
  const std::string n = std::to_string(page), prefix = d.file("page");
  // With -singlefile pdftoppm adds no page number to the name, so the page lands at prefix plus
  // ".png".
  run({PDFTOPPM, "-png", "-singlefile", "-r", std::to_string(dpi), "-f", n, "-l", n, path, prefix});
  return read_png(prefix + ".png");
}

int pdf_pages(const std::string &path) {
  const run_result r = run({PDFINFO, path});
  const size_t at = r.out.find("Pages:");
  if (r.status != 0 || at == std::string::npos)
    return -1;
  // Skips the six characters of "Pages:"; atoi skips the spaces before the count.
  return std::atoi(r.out.c_str() + at + 6);
}

uint32_t rgb_of(const render_rgb &c) {
  // Scales 0..1 to 0..255 and rounds, so 0.5 gives 128.
  auto byte = [](double v) { return (uint32_t)std::lround(v * 255.0); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

bool near_color(uint32_t a, uint32_t b, int slack) {
  // Compares blue, green, then red; 0xffa500 against 0xf0a010 fails at slack 8 because blue
  // differs by 16.
  for (int shift : {0, 8, 16}) {
    const int ca = (int)(a >> shift & 0xff), cb = (int)(b >> shift & 0xff);
    if (std::abs(ca - cb) > slack)
      return false;
  }
  return true;
}
