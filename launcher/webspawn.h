// webspawn: starts a program on the X display of the host that asked for it,
// watches it for five ticks of the one-second clock, and reports whether it
// survived. A web server runs it on behalf of anyone who sends a request, so
// everything that comes from the request (the program, its arguments, the
// host) is checked before anything is started.
#pragma once

#include <csignal>
#include <string>

constexpr int PIECES = 255;       // entries in the piece table, the closing null included
constexpr int PIECE_SIZE = 255;   // bytes of one piece, its NUL included
constexpr int DISPLAY_SIZE = 255; // bytes of the "DISPLAY=host:0.0" setting, its NUL included
constexpr int COPY_SIZE = 1024;   // bytes moved per read when copying the capture file
constexpr int WAIT_TICKS = 5;     // seconds of the wall clock the child has to survive

// The allow-list used when WEBSPAWN_ALLOW is not set.
constexpr const char *SYSTEM_ALLOW_LIST = "/etc/webspawn.allow";

// Set to 1 by proc_died when a child has ended; the wait clears it again when
// the child that ended was not the program.
extern volatile sig_atomic_t dead;

// The argument vector of the child: piece_count pieces, then a null entry.
// Once the program is allowed, pieces[0] is its full path from the allow-list.
extern char *pieces[PIECES];
extern int piece_count;

// "DISPLAY=<host>:0.0", put into the child's environment.
extern char display[DISPLAY_SIZE];

void proc_died(int signo);

// Writes "webspawn: " and the formatted message to standard error, ends with status 1.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// name as it may be echoed into one line of a log: control characters and
// backslashes are written as C escapes (\n, \t, \r, \\, \xHH).
std::string shown(const char *name);

// Opens /dev/null on whichever of the standard descriptors 0, 1 and 2 is
// closed, so that no file opened later takes their place.
void open_standard_descriptors();

// Gives every entry of the piece table its buffer; ends the program if memory is short.
void alloc_pieces();

// Splits arg at every "+" into the piece table and returns the piece count.
// Ends the program with status 1 when arg has more pieces or longer pieces
// than the table holds.
int split_arg(const char *arg);

// Takes count arguments as the pieces, one an argument, as a web server
// passes a query that it has already split at "+" and decoded. Same limits
// as split_arg.
int take_args(int count, char *const *args);

// Replaces pieces[0] by the program the allow-list lets it name, or ends the
// program with status 1 when the list names none. The list is the file that
// WEBSPAWN_ALLOW names when set (allow_env), else SYSTEM_ALLOW_LIST when it
// exists, else only the quorel in self_dir (webspawn's own directory).
void allow_program(const char *allow_env, const char *self_dir);

// The directory of the running webspawn binary, symbolic links resolved;
// empty when it cannot be found.
std::string own_directory();

// True when piece, read as an X toolkit option, names the display (the
// option or any abbreviation the toolkit accepts, or a "-display=" form).
bool is_display_option(const char *piece);

// True when piece is the toolkit's -xrm option or an abbreviation of it:
// the next argument is then a resource line.
bool is_resource_option(const char *piece);

// True when the resource line could set the display (a resource named
// display in any case, under any binding) or pull in other resources (an
// #include).
bool is_display_resource(const char *line);

// The index of the first piece that would choose the display the program
// opens (the option, or the value of -xrm), 0 when none would.
int display_choice();

// Ends the program with status 1 when display_choice() finds a piece.
void refuse_display_choice();

// Builds the display setting from REMOTE_HOST's value, or REMOTE_ADDR's when
// REMOTE_HOST is unset (null) or empty. Ends the program with status 1 when
// neither is set or the host is not a host name, an IPv4 or an IPv6 address.
void make_display(const char *remote_host, const char *remote_addr);

// The whole program: returns its exit status, or ends it through fail().
int webspawn_main(int argc, char **argv);
