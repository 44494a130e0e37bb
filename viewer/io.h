// Point-set files: plain text, one site "x y" per line, '#' comments.
#pragma once

// Reads the sites of the file `name` into the engine, adding to the sites
// already there. Lines that are blank, comments, malformed or out of the unit
// square are skipped silently; a site the engine refuses (behind the sweep
// line) has its message echoed by the engine and is then forgotten.
// Returns 0 when the file was read to its end, -1 (with
// "<name>: cannot open file" recorded by error_set) when it cannot be opened.
int io_read_points(const char *name);

// What the last io_read_points made of its file, for the status line.
struct io_read_report {
  int sites;             // lines that gave a site (a duplicate included)
  int skipped;           // lines that gave none (blank lines and comments aside)
  int first_skipped;     // number of the first of them, from 1; 0 when none
  const char *first_why; // why it was skipped
};
extern io_read_report io_last_read;

// Writes the engine's sites, in schedule order, to the file `name` (created or
// truncated) after a three-line comment header. Returns 0, or -1 (with
// "<name>: cannot open file" recorded) when the file cannot be opened.
int io_write_points(const char *name);
