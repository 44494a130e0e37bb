// Colour names to RGB (see render_colors.h), and the renderer's default
// colours from the colour table.
#include "render_colors.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color_defaults.h"

namespace {

// One entry of the built-in table, with each channel from 0 to 255; every use divides it by 255 to
// get the 0..1 channels of render_rgb.
struct named_color {
  const char *name; // lower case, no blanks
  unsigned char r, g, b;
};

// The colours the viewer's resources name, and the common ones a user is
// likely to set; anything else is looked up in rgb.txt.
constexpr named_color table[] = {
    {"black", 0, 0, 0},           {"white", 255, 255, 255},      {"red", 255, 0, 0},
    {"green", 0, 255, 0},         {"blue", 0, 0, 255},           {"orange", 255, 165, 0},
    {"darkorange", 255, 140, 0},  {"seagreen2", 78, 238, 148},   {"seagreen", 46, 139, 87},
    {"magenta", 255, 0, 255},     {"magenta3", 205, 0, 205},     {"darkmagenta", 139, 0, 139},
    {"darkviolet", 148, 0, 211},  {"purple", 160, 32, 240},      {"cyan", 0, 255, 255},
    {"yellow", 255, 255, 0},      {"gray", 190, 190, 190},       {"grey", 190, 190, 190},
    {"darkgreen", 0, 100, 0},     {"forestgreen", 34, 139, 34},  {"navy", 0, 0, 128},
    {"brown", 165, 42, 42},       {"darkred", 139, 0, 0},        {"deeppink", 255, 20, 147},
    {"dodgerblue", 30, 144, 255}, {"royalblue", 65, 105, 225},   {"firebrick", 178, 34, 34},
    {"gold", 255, 215, 0},        {"cadetblue2", 142, 229, 238}, {"pink", 255, 192, 203},
    {"gray95", 242, 242, 242},    {"darkcyan", 0, 139, 139},     {"red3", 205, 0, 0},
    {"darkorange3", 205, 102, 0}, {"chartreuse4", 69, 139, 0},   {"olivedrab4", 105, 139, 34},
};

// ASCII-only lower-casing written by hand so that it can run at compile time, which std::tolower
// cannot.
constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// True when `spelled` is the table's `name`, letter case and blanks aside.
constexpr bool same_name(const char *name, const char *spelled) {
  // Only `spelled` skips blanks, and `name` advances only after a match. So "Sea Green2" equals
  // "seagreen2": the blank is skipped and 'S' is lowered to 's'.
  for (;; spelled++) {
    if (*spelled == ' ' || *spelled == '\t')
      continue;
    if (lower(*spelled) != *name)
      return false;
    // Reached only when both strings hold the same character here, so a terminating zero means
    // that both ended together.
    if (*name == '\0')
      return true;
    name++;
  }
}

constexpr const named_color *built_in(const char *spelled) {
  for (const named_color &n : table)
    if (same_name(n.name, spelled))
      return &n;
  return nullptr;
}

// Checked at compile time by the static_assert below over both palettes, so default_rgb can
// dereference built_in's result without a null check.
constexpr bool every_default_built_in() {
  for (const color_default &c : color_defaults)
    if (built_in(c.color) == nullptr)
      return false;
  for (const color_default &c : presentation_color_defaults)
    if (built_in(c.color) == nullptr)
      return false;
  return true;
}
static_assert(every_default_built_in(),
              "a default colour must be in the built-in table: rgb.txt may be missing");

// `role` indexes the given palette directly, so it must lie within that palette's entries.
constexpr render_rgb default_rgb(color_role role, const color_default *table = color_defaults) {
  const named_color &n = *built_in(table[role].color);
  return {n.r / 255.0, n.g / 255.0, n.b / 255.0};
}

constexpr render_rgb presentation_rgb(color_role role) {
  return default_rgb(role, presentation_color_defaults);
}

// Drops spaces and tabs and lower-cases the rest, giving the one form that the table, the "#" and
// "rgb:" parsers and the rgb.txt names are compared in.
std::string squeeze(const char *s) {
  std::string out;
  for (; *s; s++)
    if (*s != ' ' && *s != '\t')
      out += (char)std::tolower((unsigned char)*s);
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = (char)std::tolower((unsigned char)c);
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// n hex digits as a fraction of their full scale.
bool hex_fraction(const char *s, size_t n, double &out) {
  // At most four digits, so the full scale 16^n - 1 fits in unsigned. "f" gives 15/15 = 1 and "80"
  // gives 128/255 ≈ 0.502.
  if (n < 1 || n > 4)
    return false;
  unsigned value = 0;
  for (size_t i = 0; i < n; i++) {
    const int d = hex_digit(s[i]);
    if (d < 0)
      return false;
    value = value * 16 + (unsigned)d;
  }
  out = value / (double)((1u << (4 * n)) - 1);
  return true;
}

// `s` starts with '#'. The digits must split into three equal groups: "#2e8b57" has 6, so n = 2
// and red = 0x2e/255. A bare "#" gives n = 0, which hex_fraction rejects.
bool parse_hash(const std::string &s, render_rgb &out) {
  const size_t digits = s.size() - 1;
  if (digits % 3 != 0)
    return false;
  const size_t n = digits / 3;
  return hex_fraction(s.c_str() + 1, n, out.r) && hex_fraction(s.c_str() + 1 + n, n, out.g) &&
         hex_fraction(s.c_str() + 1 + 2 * n, n, out.b);
}

bool parse_rgb_prefix(const std::string &s, render_rgb &out) {
  double *parts[3] = {&out.r, &out.g, &out.b};
  size_t at = 4; // after "rgb:"
  for (int i = 0; i < 3; i++) {
    size_t end = s.find('/', at);
    if (end == std::string::npos)
      end = s.size();
    // The first two parts must end at a '/' and the last must run to the string's end, so both
    // "rgb:1/2" and "rgb:1/2/3/4" fail.
    if ((i < 2) != (end < s.size()))
      return false;
    if (!hex_fraction(s.c_str() + at, end - at, *parts[i]))
      return false;
    at = end + 1;
  }
  return true;
}

// Tries the two paths in turn and stops at the first file that has the name. Lines starting with
// '!' and lines without three leading integers are skipped. %n marks where the name begins, and
// the name is squeezed before comparing.
bool from_rgb_txt(const std::string &wanted, render_rgb &out) {
  for (const char *path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
    FILE *f = fopen(path, "r");
    if (f == nullptr)
      continue;
    char line[256];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
      int r, g, b, used = 0;
      if (line[0] == '!' || sscanf(line, "%d %d %d %n", &r, &g, &b, &used) != 3)
        continue;
      line[strcspn(line, "\n")] = '\0';
      if (squeeze(line + used) == wanted) {
        out = {r / 255.0, g / 255.0, b / 255.0};
        found = true;
      }
    }
    fclose(f);
    if (found)
      return true;
  }
  return false;
}

} // namespace

// The order of tries is the "#" form, then the "rgb:" form, then the built-in table, then rgb.txt.
// compare() on a string shorter than four characters simply reports a mismatch.
int render_color_parse(const char *spec, render_rgb &out) {
  const std::string s = squeeze(spec);
  render_rgb c{};
  bool ok = false;
  if (!s.empty() && s[0] == '#')
    ok = parse_hash(s, c);
  else if (s.compare(0, 4, "rgb:") == 0)
    ok = parse_rgb_prefix(s, c);
  else if (!s.empty()) {
    for (const named_color &n : table)
      if (s == n.name) {
        c = {n.r / 255.0, n.g / 255.0, n.b / 255.0};
        ok = true;
      }
    // rgb.txt is read only for names the table lacks.
    ok = ok || from_rgb_txt(s, c);
  }
  // `out` is written only on success; on failure the caller's value stays as it was.
  if (!ok)
    return -1;
  out = c;
  return 0;
}

// The colour table's colours on the viewer's white.
const render_colors render_default_colors = {
    {1.0, 1.0, 1.0},           default_rgb(COLOR_EDGE),     default_rgb(COLOR_PFRONT),
    default_rgb(COLOR_CIRCLE), default_rgb(COLOR_SWEEP),    default_rgb(COLOR_POINT),
    default_rgb(COLOR_EVENT),  default_rgb(COLOR_DELAUNAY), default_rgb(COLOR_NEXT),
};

// The projector palette on white.
const render_colors render_presentation_colors = {
    {1.0, 1.0, 1.0},
    presentation_rgb(COLOR_EDGE),
    presentation_rgb(COLOR_PFRONT),
    presentation_rgb(COLOR_CIRCLE),
    presentation_rgb(COLOR_SWEEP),
    presentation_rgb(COLOR_POINT),
    presentation_rgb(COLOR_EVENT),
    presentation_rgb(COLOR_DELAUNAY),
    presentation_rgb(COLOR_NEXT),
};
