// The engine's side of point-set files: a file's sites go to the engine in
// batches through alg_add_sites, and a save writes the sites of the
// schedule in its order. Under a confining directory the file is found by
// the confine module first, and read or written through what it holds open.
#include "io.h"

#include <vector>

#include "alg.h"
#include "confine.h"
#include "site_labels.h"

pointfile_report io_last_read;
pointfile_limits io_read_limits;

int io_read_points(const char *name) {
  const pointfile_sink sink{alg_get_sweep(), labels_add_sites};
  const char *root = confine_directory();
  if (root == nullptr)
    return pointfile_read(name, sink, io_last_read, io_read_limits);
  io_last_read = pointfile_report{0, 0, 0, "", 0, 0};
  confined_file file;
  if (confine_open(root, name, confine_use::read, file) != 0)
    return -1;
  const int result = pointfile_read_fd(file.file_fd, name, sink, io_last_read, io_read_limits);
  file.file_fd = -1; // closed by the read
  confine_close(file);
  return result;
}

int io_write_points(const char *name) {
  std::vector<double> xy;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE) {
      xy.push_back(n->x);
      xy.push_back(n->y);
    }
  const char *root = confine_directory();
  if (root == nullptr)
    return pointfile_write(name, xy.data(), xy.size() / 2);
  confined_file file;
  if (confine_open(root, name, confine_use::write, file) != 0)
    return -1;
  const int result = pointfile_write(file.path.c_str(), xy.data(), xy.size() / 2, name);
  confine_close(file);
  return result;
}
