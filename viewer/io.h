// The engine's sites to and from point-set files: the viewer's Load and
// Save (and the tests) go through here; the files themselves are the
// pointfile module's.
#pragma once

#include "pointfile.h"

// Reads the sites of the file `name` into the engine, adding to the sites
// already there; sites behind the engine's sweep line are skipped. Returns
// and reports as pointfile_read does.
int io_read_points(const char *name);

// What the last io_read_points made of its file, for the status line.
extern pointfile_report io_last_read;

// Writes the engine's sites, in schedule order, to the file `name`, as
// pointfile_write does.
int io_write_points(const char *name);
