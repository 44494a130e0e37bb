// The events still to come, as the Event Queue panel lists them and as the
// pictures preview the next step: the schedule after the last applied
// event, withdrawn circle events left out, in the order the sweep meets
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records.h"

// The events the next step applies: every pending event up to the first
// one's x, rounded up to the single-precision position the viewer's sweep
// line stops at (events closer than that are one step). Empty when none is
// pending.
std::vector<const node *> next_step_events();

// The circle events among them: those whose arc and circle are previewed.
std::vector<const node *> next_step_circles();

// The panel's text: a heading, then the first `most` pending events one a
// line ("> " before those of the next step, then the number, the x at
// which the sweep meets it and narrate_pending's words), then how many more
// there are. Walks the whole schedule ahead once, so it stays cheap on
// large sets when `most` is small.
std::string event_queue_text(size_t most = 200);
