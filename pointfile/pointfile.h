// Point-set files: plain text, one site "x y" (or "x,y") per line, '#'
// comments. This module reads and writes them and knows nothing of the
// engine: read sites go to a sink the caller gives, and writing takes the
// sites as numbers. Failures are recorded with error_set.
#pragma once

#include <cstddef>

// What a read made of its file, for the status line.
struct pointfile_report {
  int sites;             // lines that gave a site (a duplicate included)
  int skipped;           // lines that gave none (blank lines and comments aside)
  int first_skipped;     // number of the first of them, from 1; 0 when none
  const char *first_why; // why it was skipped; valid until the next read
  int cr_line_ends;      // lines ended by a carriage return alone
  long nul_bytes;        // NUL bytes met (their lines are skipped)
};

// How much one read may take. A file anyone may name (a web server's
// visitor, say) can be a /proc file that claims terabytes or never ends.
struct pointfile_limits {
  long long bytes = 64LL << 20; // a larger file is refused, a longer one cut
  long lines = 4000000;         // lines read at most
  double seconds = 30.0;        // the read stops when it has taken longer
};

// Where the sites of a file go. The sweep engine is one: its position as
// `sweep` and alg_add_sites as `add`.
struct pointfile_sink {
  // Sites left of this x are skipped as "behind the sweep line" and never
  // reach `add`.
  double sweep;
  // Takes `count` sites as pairs xy[2i], xy[2i + 1], in the file's order.
  // Each it refuses it reports through refused(i, context) as it refuses
  // it, with the reason recorded by error_set. Returns how many it refused.
  long (*add)(const double *xy, long count, void (*refused)(long index, void *context),
              void *context);
};

// Reads the sites of the file `name` into `sink`. Blank and comment lines
// are skipped; so is any other line that gives no site (not two numbers,
// outside the unit square, behind the sweep line, refused by the sink), and
// the first few of those are reported with their line numbers, the rest
// only counted; `report` says what was read. A UTF-8 byte-order mark, CRLF
// line ends and a comma between the numbers are accepted.
// Returns 0 when the file was read to its end; -1 (with the reason recorded
// by error_set) when it cannot be opened ("<name>: cannot open file"), is not
// a regular file or cannot be read. Refused without reading anything: a file
// larger than limits.bytes, and UTF-16 text (by its byte-order mark, or by
// every other byte being NUL), named as such. Stopped part way, with the
// sites before kept: a file that grows past limits.bytes, more lines than
// limits.lines, a read that takes longer than limits.seconds. Lines ended by
// a carriage return alone are read as lines, and counted; a line holding a
// NUL byte is skipped as such.
int pointfile_read(const char *name, const pointfile_sink &sink, pointfile_report &report,
                   const pointfile_limits &limits = pointfile_limits());
// The same for a file already open for reading at `fd`, shown as `name` in
// messages. The descriptor is closed in every case.
int pointfile_read_fd(int fd, const char *name, const pointfile_sink &sink,
                      pointfile_report &report,
                      const pointfile_limits &limits = pointfile_limits());

// Writes `count` sites, given as pairs xy[2i], xy[2i + 1], to the file
// `name` after a three-line comment header. The old file is replaced only
// once the new one is wholly on the disk; through a symbolic link, the file
// the link names is replaced. Returns 0, or -1 with the reason recorded:
// "<name>: cannot open file" (cannot be created or not writable), "<name>:
// not a regular file", or "<name>: cannot write file" (writing failed; the
// old file is kept). The owner, group and mode of a file replaced are kept:
// where a new file could not have them, the old one is overwritten in place
// once the new text is known to fit. Messages show the file as `shown` when
// it is given (a name the user typed for a path made from it).
int pointfile_write(const char *name, const double *xy, size_t count, const char *shown = nullptr);
