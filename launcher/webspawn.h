// webspawn: starts a program on the X display of the host that asked for it,
// watches it for five ticks of the one-second clock, and reports whether it
// survived.
#pragma once

#include <csignal>

constexpr int PIECES = 255;       // entries in the piece table, the closing null included
constexpr int PIECE_SIZE = 255;   // bytes of one piece, its NUL included
constexpr int DISPLAY_SIZE = 255; // bytes of the "DISPLAY=host:0.0" setting, its NUL included
constexpr int COPY_SIZE = 1024;   // bytes moved per read when copying the capture file
constexpr int WAIT_TICKS = 5;     // seconds of the wall clock the child has to survive

// Set to 1 by proc_died once the child has ended; nothing else writes it.
extern volatile sig_atomic_t dead;

// The argument vector of the child: piece_count pieces, then a null entry.
extern char *pieces[PIECES];
extern int piece_count;

// "DISPLAY=<REMOTE_HOST>:0.0", put into the child's environment.
extern char display[DISPLAY_SIZE];

void proc_died(int signo);

// Writes "webspawn: " and the formatted message to standard error, ends with status 1.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Gives every entry of the piece table its buffer; ends the program if memory is short.
void alloc_pieces();

// Splits arg at every "+" into the piece table and returns the piece count.
// Ends the program with status 1 when arg has more pieces or longer pieces
// than the table holds.
int split_arg(const char *arg);

// Builds the display setting for host (REMOTE_HOST's value, null when unset).
// Ends the program with status 1 when host is missing, empty or too long.
void make_display(const char *host);

// The whole program: returns its exit status, or ends it through fail().
int webspawn_main(int argc, char **argv);
