// The engine's sites to and from point-set files: the viewer's Load and
// Save (and the tests) go through here; the files themselves are the
// pointfile module's. When QUOREL_FILE_DIR names a directory (webspawn sets
// it for each visitor), every name is taken inside it and nothing outside
// it is read or written.
#pragma once

#include "pointfile.h"

// Reads the sites of the file `name` into the engine, adding to the sites
// already there; sites behind the engine's sweep line are skipped. Returns
// and reports as pointfile_read does, under io_read_limits.
int io_read_points(const char *name);

// What the last io_read_points made of its file, for the status line.
extern pointfile_report io_last_read;

// The caps of every read; the viewer sets them from its resources.
extern pointfile_limits io_read_limits;

// Writes the engine's sites, in schedule order, to the file `name`, as
// pointfile_write does.
int io_write_points(const char *name);
