// A handout's page: the picture with a title band above it and a caption
// band under it. The text is laid out before the page exists (its size
// depends on the text), measured on a scratch surface with the same font
// settings as every other surface, and then drawn where the layout put it.
// Nothing is clipped: a long word is broken between its letters, a long
// caption first gets smaller letters, then a taller band.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render.h"
#include "render_labels.h"

namespace {

// Letter sizes in proportion to the page's width: about 10 points on a
// 500-point page, never below what a printer still resolves.
constexpr double letters_per_width = 1.0 / 48.0;
constexpr double least_letters = 7.0;
constexpr double title_scale = 1.5;
constexpr double page_number_scale = 0.85;
constexpr double row_scale = 1.3; // baseline to baseline, in em
// How far a crowded caption's letters may shrink before the band grows.
constexpr double least_shrink = 0.65, shrink_step = 0.92;

struct placed_line {
  std::string text;
  double x, baseline, size;
  bool bold;
};

struct page_layout {
  double width = 0.0, height = 0.0;
  double picture_top = 0.0, picture_height = 0.0;
  std::vector<placed_line> lines;
};

bool given(const char *text) {
  return text != nullptr && *text != '\0';
}

double advance(cairo_t *cr, const std::string &text) {
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  return ext.x_advance;
}

// The length of the UTF-8 character at s[at].
size_t char_length(const std::string &s, size_t at) {
  size_t n = 1;
  while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xc0) == 0x80)
    n++;
  return n;
}

// One paragraph (no newline) in lines of at most `first` then `rest` units,
// broken at blanks; a word wider than a line is broken between letters.
std::vector<std::string> wrap(cairo_t *cr, const std::string &text, double first, double rest) {
  std::vector<std::string> lines;
  std::string line;
  auto room = [&] { return lines.empty() ? first : rest; };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos)
      end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty())
      continue;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (advance(cr, joined) <= room()) {
      line = joined;
      continue;
    }
    if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
    // The word alone, cut where it passes the line's end: at least one
    // letter a line, so a page narrower than a letter still ends.
    size_t from = 0;
    while (from < word.size()) {
      size_t to = from + char_length(word, from);
      while (to < word.size() &&
             advance(cr, word.substr(from, to + char_length(word, to) - from)) <= room())
        to += char_length(word, to);
      if (to < word.size()) {
        lines.push_back(word.substr(from, to - from));
        from = to;
      } else {
        line = word.substr(from);
        break;
      }
    }
  }
  if (!line.empty() || lines.empty())
    lines.push_back(line);
  return lines;
}

std::vector<std::string> paragraphs(const char *text) {
  std::vector<std::string> out;
  if (!given(text))
    return out;
  const std::string all = render_plain_text(text);
  size_t start = 0;
  for (;;) {
    const size_t end = all.find('\n', start);
    out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return out;
}

// The caption band's lines at letter size `size`, from `top`, the page
// number's last, from out[numbered]; returns the band's height.
double lay_out_caption(cairo_t *cr, const render_options &o, double width, double pad, double size,
                       double top, std::vector<placed_line> &out, size_t &numbered) {
  const double row = size * row_scale, indent = size;
  double y = top + pad;
  auto put = [&](const std::string &p, bool bold) {
    render_font(cr, size, bold);
    // Lines after the first of a paragraph are indented, so that where one
    // event's words end and the next begin stays plain.
    const double room = width - 2.0 * pad;
    const std::vector<std::string> lines = wrap(cr, p, room, room - indent);
    for (size_t i = 0; i < lines.size(); i++) {
      y += row;
      out.push_back({lines[i], pad + (i ? indent : 0.0), y - 0.3 * size, size, bold});
    }
  };
  for (const std::string &p : paragraphs(o.heading))
    put(p, true);
  for (const std::string &p : paragraphs(o.caption))
    put(p, false);
  numbered = out.size();
  if (given(o.page_number)) {
    const double small = size * page_number_scale;
    render_font(cr, small, false);
    const double room = width - 2.0 * pad;
    for (const std::string &line : wrap(cr, render_plain_text(o.page_number), room, room)) {
      y += small * row_scale;
      const double x = std::max(pad, width - pad - advance(cr, line));
      out.push_back({line, x, y - 0.3 * small, small, false});
    }
  }
  return y + pad - top;
}

page_layout lay_out(const render_options &o) {
  page_layout page;
  render_extent(o, page.width, page.picture_height);
  const bool titled = given(o.title);
  const bool captioned = given(o.heading) || given(o.caption) || given(o.page_number);
  if (!titled && !captioned) {
    page.height = page.picture_height;
    return page;
  }
  cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t *cr = cairo_create(scratch);
  const double base = std::max(least_letters, page.width * letters_per_width);
  const double pad = 0.6 * base;
  double y = 0.0;
  if (titled) {
    const double size = base * title_scale, row = size * row_scale;
    render_font(cr, size, true);
    y = pad;
    for (const std::string &p : paragraphs(o.title))
      for (const std::string &line : wrap(cr, p, page.width - 2.0 * pad, page.width - 2.0 * pad)) {
        y += row;
        page.lines.push_back({line, pad, y - 0.3 * size, size, true});
      }
    y += pad;
  }
  page.picture_top = y;
  y += page.picture_height;
  if (captioned) {
    const int rows = std::max(0, o.caption_lines) + given(o.heading) + given(o.page_number);
    const double room = 2.0 * pad + rows * base * row_scale;
    std::vector<placed_line> lines;
    size_t numbered = 0;
    double size = base, band = lay_out_caption(cr, o, page.width, pad, size, y, lines, numbered);
    while (band > room && size * shrink_step >= base * least_shrink) {
      size *= shrink_step;
      lines.clear();
      band = lay_out_caption(cr, o, page.width, pad, size, y, lines, numbered);
    }
    // The page number at the foot of the band, where a reader looks for it.
    for (size_t i = numbered; i < lines.size() && band < room; i++)
      lines[i].baseline += room - band;
    page.lines.insert(page.lines.end(), lines.begin(), lines.end());
    y += std::max(band, room);
  }
  page.height = y;
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return page;
}

} // namespace

std::string render_plain_text(const char *text) {
  std::string out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    const unsigned c = *p;
    int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    uint32_t code = more == 0 ? c : more == 1 ? c & 0x1f : more == 2 ? c & 0x0f : c & 0x07;
    bool ok = more >= 0;
    for (int i = 1; ok && i <= more; i++) {
      ok = (p[i] & 0xc0) == 0x80;
      code = code << 6 | (p[i] & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no text.
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    ok = ok && code >= least[more] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    if (!ok) {
      out += "\xef\xbf\xbd";
      p++;
      continue;
    }
    if (code == '\n')
      out += '\n';
    else if (code < 0x20 || code == 0x7f)
      out += ' ';
    else
      out.append(reinterpret_cast<const char *>(p), (size_t)more + 1);
    p += more + 1;
  }
  return out;
}

void render_page_extent(const render_options &o, double &width, double &height) {
  const page_layout page = lay_out(o);
  width = page.width;
  height = page.height;
}

void render_page_draw(cairo_t *cr, const render_options &o) {
  const page_layout page = lay_out(o);
  cairo_save(cr);
  if (page.height > page.picture_height) {
    // The bands are paper: white whatever the picture's background.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
  }
  cairo_translate(cr, 0.0, page.picture_top);
  render_draw(cr, o);
  // A hairline where the picture meets a band: a white picture has no edge
  // of its own.
  if (page.height > page.picture_height) {
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    if (page.picture_top > 0.0) {
      cairo_move_to(cr, 0.0, 0.0);
      cairo_line_to(cr, page.width, 0.0);
    }
    if (page.picture_top + page.picture_height < page.height) {
      cairo_move_to(cr, 0.0, page.picture_height);
      cairo_line_to(cr, page.width, page.picture_height);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  for (const placed_line &line : page.lines) {
    render_font(cr, line.size, line.bold);
    cairo_move_to(cr, line.x, line.baseline);
    cairo_show_text(cr, line.text.c_str());
  }
  cairo_restore(cr);
}
