// Point-set files: plain text, one site "x y" (or "x,y") per line, '#'
// comments.
#pragma once

// Reads the sites of the file `name` into the engine, adding to the sites
// already there. Blank and comment lines are skipped; so is any other line
// that gives no site (not two numbers, outside the unit square, behind the
// sweep line), and the first few of those are reported with their line
// numbers, the rest only counted. A UTF-8 byte-order mark, CRLF line ends
// and a comma between the numbers are accepted.
// Returns 0 when the file was read to its end; -1 (with the reason recorded
// by error_set) when it cannot be opened ("<name>: cannot open file"), is not
// a regular file or cannot be read.
int io_read_points(const char *name);

// What the last io_read_points made of its file, for the status line.
struct io_read_report {
  int sites;             // lines that gave a site (a duplicate included)
  int skipped;           // lines that gave none (blank lines and comments aside)
  int first_skipped;     // number of the first of them, from 1; 0 when none
  const char *first_why; // why it was skipped
};
extern io_read_report io_last_read;

// Writes the engine's sites, in schedule order, to the file `name` after a
// three-line comment header. The old file is replaced only once the new one
// is wholly on the disk; through a symbolic link, the file the link names is
// replaced. Returns 0, or -1 with the reason recorded: "<name>: cannot open
// file" (cannot be created or not writable), "<name>: not a regular file",
// or "<name>: cannot write file" (writing failed; the old file is kept).
int io_write_points(const char *name);
