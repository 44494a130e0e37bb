// Output files: the kind by extension, pages into a temporary file beside the
// target, and a rename at the end (file_replace, as the viewer saves point
// files), so a reader never sees half a picture and a failure leaves no file
// behind.
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "render.h"
#include "render_labels.h"

namespace {

// Writes a picture to an SVG, PDF or PNG file, the kind chosen by the name's extension, through a
// replacement file that takes the target's place only at commit. render_open comes first, then
// render_page once (or once per page for a PDF), then render_commit or render_discard;
// render_write runs all three for a single page. Every failure path writes its message into
// failure, readable through render_failure, and calls release, so after a -1 the caller has
// nothing left to clean up.
char failure[1024];

void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(failure, sizeof failure, format, args);
  va_end(args);
}

bool ends_with(const char *name, const char *suffix) {
  const size_t n = strlen(name), s = strlen(suffix);
  // Because of n > s, a name that is only the suffix, such as ".png", has no kind. The comparison
  // ignores case, so "A.PDF" counts as a PDF.
  return n > s && strcasecmp(name + n - s, suffix) == 0;
}

// cairo's stream writer: everything goes to the temporary file, and the
// first failure is kept for the message.
cairo_status_t write_out(void *closure, const unsigned char *data, unsigned int length) {
  render_file &file = *static_cast<render_file *>(closure);
  // errno is cleared first so that a short write which sets no errno can be told apart; that case
  // is reported as ENOSPC.
  errno = 0;
  if (fwrite(data, 1, length, file.out.out) == length)
    return CAIRO_STATUS_SUCCESS;
  // Only the first failure's errno is kept, while each later failed call still returns the error
  // to cairo.
  if (!file.write_failed) {
    file.write_failed = true;
    file.write_errno = errno != 0 ? errno : ENOSPC;
  }
  return CAIRO_STATUS_WRITE_ERROR;
}

// Leaves surface and target null, so a second call does not destroy or free them again.
void release(render_file &file) {
  if (file.surface != nullptr) {
    cairo_surface_destroy(file.surface);
    file.surface = nullptr;
  }
  replace_abandon(file.out);
  free(file.target);
  file.target = nullptr;
}

// Why the temporary file could not be made.
const char *open_reason(const file_replacement &out, replace_result result) {
  // A not_regular result with no errno has no strerror text of its own, so it gets a fixed reason.
  if (result == replace_result::not_regular && out.error == 0)
    return "not a regular file";
  return strerror(out.error);
}

const char *write_reason(const render_file &file, cairo_status_t status) {
  // The errno of a failed stream write is more specific than cairo's generic write-error status,
  // so it takes precedence.
  if (file.write_failed)
    return strerror(file.write_errno);
  return cairo_status_to_string(status);
}

} // namespace

render_kind render_kind_of(const char *name) {
  if (ends_with(name, ".svg"))
    return RENDER_SVG;
  if (ends_with(name, ".pdf"))
    return RENDER_PDF;
  if (ends_with(name, ".png"))
    return RENDER_PNG;
  return RENDER_UNKNOWN;
}

const char *render_kind_name(render_kind kind) {
  switch (kind) {
  case RENDER_SVG:
    return "SVG";
  case RENDER_PDF:
    return "PDF";
  case RENDER_PNG:
    return "PNG";
  default:
    return "unknown";
  }
}

const char *render_failure() {
  return failure;
}

int render_open(render_file &file, const char *name, const render_options &options) {
  // The reset gives release null fields to check on the failure paths below.
  file = render_file{};
  file.kind = render_kind_of(name);
  if (file.kind == RENDER_UNKNOWN) {
    fail("%s: unknown file type (use .svg, .pdf or .png)", name);
    return -1;
  }
  double width, height;
  render_page_extent(options, width, height);
  // The test is negated so that NaN sizes fail too. For example, an extent of 0.5 x 800 is refused
  // before any file is made.
  if (!(width >= 1.0 && height >= 1.0 && width <= 100000.0 && height <= 100000.0)) {
    fail("%s: picture size %g x %g out of range", name, width, height);
    return -1;
  }
  file.target = strdup(name);
  if (file.target == nullptr) {
    fail("%s: out of memory", name);
    return -1;
  }
  const replace_result opened = replace_begin(name, file.out);
  if (opened != replace_result::done) {
    fail("%s: cannot write file (%s)", name, open_reason(file.out, opened));
    release(file);
    return -1;
  }
  switch (file.kind) {
  case RENDER_SVG:
    file.surface = cairo_svg_surface_create_for_stream(write_out, &file, width, height);
    break;
  case RENDER_PDF:
    file.surface = cairo_pdf_surface_create_for_stream(write_out, &file, width, height);
    // The title is the document's too, for a reader's window and its list.
    if (options.title != nullptr && *options.title != '\0' &&
        cairo_surface_status(file.surface) == CAIRO_STATUS_SUCCESS)
      cairo_pdf_surface_set_metadata(file.surface, CAIRO_PDF_METADATA_TITLE,
                                     render_plain_text(options.title).c_str());
    break;
  default:
    // PNG pixels stay in memory until commit encodes them. The size is rounded, so 640.4 x 480.6
    // gives 640 x 481 pixels.
    file.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (int)std::lround(width),
                                              (int)std::lround(height));
    break;
  }
  const cairo_status_t status = cairo_surface_status(file.surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    fail("%s: cannot write file (%s)", name, write_reason(file, status));
    release(file);
    return -1;
  }
  return 0;
}

int render_page(render_file &file, const render_options &options) {
  // SVG and PNG hold one page, so a second call fails and releases the file.
  if (file.pages > 0 && file.kind != RENDER_PDF) {
    fail("%s: a %s file holds one picture", file.target, render_kind_name(file.kind));
    release(file);
    return -1;
  }
  // A PDF's pages may differ: a title or a long caption makes one taller.
  if (file.kind == RENDER_PDF) {
    double width, height;
    render_page_extent(options, width, height);
    // Set before the context is created, so this page takes its own extent.
    cairo_pdf_surface_set_size(file.surface, width, height);
  }
  cairo_t *cr = cairo_create(file.surface);
  render_page_draw(cr, options);
  // Only PDF gets an explicit page break; the other kinds are emitted when the surface is finished
  // or encoded at commit.
  if (file.kind == RENDER_PDF)
    cairo_show_page(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS || file.write_failed) {
    fail("%s: cannot write file (%s)", file.target, write_reason(file, status));
    release(file);
    return -1;
  }
  file.pages++;
  return 0;
}

int render_commit(render_file &file) {
  if (file.pages == 0) {
    fail("%s: nothing to write", file.target);
    release(file);
    return -1;
  }
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  // The PNG bytes pass through write_out as well, so a disk error here also sets write_failed.
  if (file.kind == RENDER_PNG)
    status = cairo_surface_write_to_png_stream(file.surface, write_out, &file);
  // Finishing flushes SVG and PDF output through write_out, so their write errors appear only
  // after this. A PNG error is kept rather than overwritten by the surface status.
  cairo_surface_finish(file.surface);
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_status(file.surface);
  if (status != CAIRO_STATUS_SUCCESS || file.write_failed) {
    fail("%s: cannot write file (%s)", file.target, write_reason(file, status));
    release(file);
    return -1;
  }
  // Nulled so that the closing release does not destroy the surface a second time.
  cairo_surface_destroy(file.surface);
  file.surface = nullptr;
  // A full disk can show only when the file is flushed and closed.
  if (replace_commit(file.out) != replace_result::done) {
    fail("%s: cannot write file (%s)", file.target, strerror(file.out.error));
    release(file);
    return -1;
  }
  release(file);
  return 0;
}

void render_discard(render_file &file) {
  release(file);
}

int render_write(const char *name, const render_options &options) {
  // render_open resets file, and each failing step has already released it, so these early returns
  // leave nothing open.
  render_file file;
  if (render_open(file, name, options) != 0)
    return -1;
  if (render_page(file, options) != 0)
    return -1;
  return render_commit(file);
}
