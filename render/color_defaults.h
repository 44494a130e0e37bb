// The drawing's colours unless the user's resources say otherwise, one row
// per colour resource. The viewer's fallback resource lines, the defaults of
// its colour resources and the renderer's default colours are all made from
// these rows, so a colour changed here changes in all three. Header only:
// the viewer's support code reads it without linking the renderer.
#pragma once

struct color_default {
  const char *resource;       // the resource's name: "*edgeColor: Black" in the fallbacks
  const char *resource_class; // its class, for the toolkit
  const char *color;          // an X colour name the renderer knows without an X server
  // The resource's default when no resource file names it: the toolkit's
  // foreground for the five colours the viewer always had, the colour
  // itself for the others.
  bool toolkit_foreground;
};

enum color_role {
  COLOR_EDGE,     // Voronoi edges
  COLOR_PFRONT,   // the parabolic front
  COLOR_CIRCLE,   // pending circle events
  COLOR_SWEEP,    // the sweep line
  COLOR_POINT,    // sites
  COLOR_EVENT,    // the highlight of the event just applied
  COLOR_DELAUNAY, // the Delaunay dual
  COLOR_NEXT,     // the arc and circle of the circle event the next step applies
  COLOR_ROLES
};

constexpr color_default color_defaults[COLOR_ROLES] = {
    {"edgeColor", "EdgeColor", "Black", true},
    {"pfrontColor", "PfrontColor", "Red", true},
    {"circleColor", "CircleColor", "SeaGreen2", true},
    {"sweepColor", "SweepColor", "Orange", true},
    {"pointColor", "PointColor", "Blue", true},
    {"eventColor", "EventColor", "Magenta3", false},
    // A hue of its own: beside the event's magenta the dual could not be
    // told from the mark of the event just applied.
    {"delaunayColor", "DelaunayColor", "DarkCyan", false},
    // A yellow green, half way round from the sweep's orange to the
    // circles' sea green: the arc it marks lies on the red front, its
    // circle over a pending one.
    {"nextColor", "NextColor", "Chartreuse4", false},
};

// The projector palette of presentation mode, with resources of its own so
// that the colours above stay the window's defaults. Every colour keeps at
// least 3:1 contrast against white (a washed-out projector loses the rest),
// and the event mark and the dual keep different hues.
constexpr color_default presentation_color_defaults[COLOR_ROLES] = {
    {"presentationEdgeColor", "PresentationEdgeColor", "Black", false},
    {"presentationPfrontColor", "PresentationPfrontColor", "Red3", false},
    {"presentationCircleColor", "PresentationCircleColor", "ForestGreen", false},
    {"presentationSweepColor", "PresentationSweepColor", "DarkOrange3", false},
    {"presentationPointColor", "PresentationPointColor", "Blue", false},
    {"presentationEventColor", "PresentationEventColor", "Magenta3", false},
    {"presentationDelaunayColor", "PresentationDelaunayColor", "DarkCyan", false},
    // Between the palette's orange and its forest green, as far from both
    // as the wheel allows.
    {"presentationNextColor", "PresentationNextColor", "OliveDrab4", false},
};
