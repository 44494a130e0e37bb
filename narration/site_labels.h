// Site labels: p1, p2, ... name the sites in the order they were added, so
// that a lecturer, the picture and the narration can say "p7 splits the arc
// of p3". The engine's records carry no such number; this module keeps it
// beside them, keyed by the site's node, which stays the same while a site
// is dragged. Every change of the site set must be followed by
// labels_tidy() (or go through labels_add_sites), so that a node freed and
// handed out again never inherits a removed site's label.
#pragma once

#include <string>

#include "records.h"

// Forgets every label; the next site added is p1.
void labels_reset();

// Gives the sites of the schedule that lie exactly at xy[2i], xy[2i + 1]
// their labels: numbers[i] when numbers is given, else the next free number
// in the order given. A site that has a label keeps it; a place with no site
// (a duplicate dropped, a site refused) gives none.
void labels_give(const double *xy, long count, const int *numbers = nullptr);

// As alg_add_sites, and the sites it keeps are labelled in the order given:
// the sink through which a point file's sites arrive in the file's order.
long labels_add_sites(const double *xy, long count, void (*refused)(long index, void *context),
                      void *context);

// After any change of the site set: labels of sites no longer in the
// schedule are forgotten, and sites without one get the next numbers in
// schedule order.
void labels_tidy();

// The number of a site's label (7 for p7), or 0 when it has none.
int label_of(const node *site);
// "p7", or the site's coordinates "(0.412, 0.661)" when it has no label.
std::string label_name(const node *site);

// The number the next new site will get; kept and given back with a site
// set (undo, redo) so that numbering goes on where it was.
int labels_next();
void labels_set_next(int next);
