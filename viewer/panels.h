// Texts of the three read-only information panels (Info menu). Each text is
// one string of fixed-width lines: every line padded with blanks to the same
// width and ended by '\n'. No tabs, so every line is exactly *_width columns.
#pragma once

// About: what the program is, credits, how to drive it and what each
// colour means.
constexpr int about_lines = 46;
constexpr int about_width = 63;
extern const char about_str[];

// Cone Method: an essay on the sweep-line ("cone") method, in sections.
constexpr int explain_lines = 75;
constexpr int explain_width = 76;
extern const char explain_str[];

// Pseudocode of the algorithm.
constexpr int pcode_lines = 30;
constexpr int pcode_width = 76;
extern const char pcode_str[];
