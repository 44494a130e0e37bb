// The engine's side of point-set files: a file's sites go to the engine in
// batches through alg_add_sites, and a save writes the sites of the
// schedule in its order.
#include "io.h"

#include <vector>

#include "alg.h"
#include "site_labels.h"

pointfile_report io_last_read;

int io_read_points(const char *name) {
  return pointfile_read(name, pointfile_sink{alg_get_sweep(), labels_add_sites}, io_last_read);
}

int io_write_points(const char *name) {
  std::vector<double> xy;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE) {
      xy.push_back(n->x);
      xy.push_back(n->y);
    }
  return pointfile_write(name, xy.data(), xy.size() / 2);
}
