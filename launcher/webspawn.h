// webspawn: starts a program on the X display of the host that asked for it,
// waits until the program says its window is up, and reports whether it
// came up. A web server runs it on behalf of anyone who sends a request, so
// everything that comes from the request (the program, its arguments, the
// host) is checked before anything is started, and how many programs one
// visitor and all visitors together may have running is limited.
#pragma once

#include <csignal>
#include <cstddef>
#include <ctime>
#include <string>
#include <sys/types.h>

constexpr int PIECES = 255;       // entries in the piece table, the closing null included
constexpr int PIECE_SIZE = 255;   // bytes of one piece, its NUL included
constexpr int DISPLAY_SIZE = 255; // bytes of the "DISPLAY=host:0.0" setting, its NUL included
constexpr int COPY_SIZE = 1024;   // bytes moved per read when copying the capture file
// Ticks of the wall clock's seconds the program has beyond its own display
// timeout to say that its window is up: time to start, and to get its own
// message out when it gives up on the display.
constexpr int WAIT_MARGIN_TICKS = 3;
// Bytes of the program's output that reach the server's log per request.
constexpr size_t LOG_CAP = 4096;
// The descriptor on which the program says its window is up (one byte), and
// the environment variable that names it.
constexpr int READY_FD = 3;
constexpr const char *READY_FD_VARIABLE = "WEBSPAWN_READY_FD";

// The allow-list used when WEBSPAWN_ALLOW is not set.
constexpr const char *SYSTEM_ALLOW_LIST = "/etc/webspawn.allow";

// The administrator's settings: lines "name=value" of the allow-list, then
// the environment's WEBSPAWN_<NAME> (in capitals), which wins.
struct Settings {
  long max_viewers = 32;        // programs running at once, all visitors together
  long max_per_address = 2;     // programs running at once for one visitor address
  std::string state_dir;        // where they are counted; empty: /run/webspawn, else /tmp
  long memory_limit = 1L << 30; // bytes of address space per program; 0: none
  long display_timeout = 10;    // seconds the program may take to reach the display
  long lifetime = 12 * 3600;    // seconds a program may run in all; 0: no cap
  // Browser sessions: how long one may stay without a connected page, the
  // loopback port of the WebSocket bridge, and the paths under which the
  // web server serves noVNC and forwards to the bridge.
  long grace = 300;
  long bridge_port = 6080;
  std::string novnc_url = "/novnc";
  std::string bridge_url = "/webspawn/bridge";
};
extern Settings settings;

// Takes one setting; `where` says where it came from, for the message:
// false when the name is no setting; ends the program with status 1 when
// the value is not one the setting takes.
bool take_setting(const std::string &name, const std::string &value, const char *where);
// Applies the environment's WEBSPAWN_<NAME> settings over the list's.
void settings_from_environment();

// The 22nd field of /proc/<pid>/stat: when the process started, in clock
// ticks since boot; empty when there is no such live process. A process id
// with its start time names one process for good.
std::string start_time(pid_t pid);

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

// Refuses a request that a limit stops: "Status: 503" and the message as a
// plain-text page on standard output for the web server, the message also
// on standard error for its log; ends with status 1.
[[noreturn]] void refuse_busy(const char *format, ...) __attribute__((format(printf, 1, 2)));

// name as it may be echoed into one line of a log: control characters and
// backslashes are written as C escapes (\n, \t, \r, \\, \xHH).
std::string shown(const char *name);
// The same for size bytes of data, NUL bytes and line ends included, cut at
// cap bytes of the escaped text (a cut is marked with "...").
std::string shown(const char *data, size_t size, size_t cap);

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

// Builds the display setting from REMOTE_HOST's value when that name
// resolves to REMOTE_ADDR (or REMOTE_ADDR is not set: nothing to check it
// against), else from REMOTE_ADDR's. A name is only as good as the visitor's
// reverse DNS says; resolving it forwards shows whether it names the
// visitor. Ends the program with status 1 when neither is set or the host
// is not a host name, an IPv4 or an IPv6 address (with a zone only when it
// is a link-local one).
void make_display(const char *remote_host, const char *remote_addr);

// The visitor as the limits count it: its address, or its host when the
// server gave no address. Set by make_display.
extern std::string visitor;

// True when name resolves to address (both as the web server writes them).
bool resolves_to(const char *name, const char *address);

// The viewers running, as counted in the state directory: takes its lock,
// forgets the entries of programs that are gone, and refuses the request
// (refuse_busy) when one more would pass a limit. Returns the lock's
// descriptor, held until record_program.
int admit_program();
// Notes the started program under the lock and lets the lock go.
void record_program(int lock, pid_t pid);
// The state directory in use (after admit_program).
extern std::string state_dir_used;

// The visitor's own directory for the program's files, "files/<visitor>"
// under the state directory, made (mode 0700) when missing; the program
// learns it from QUOREL_FILE_DIR. Ends the program with status 1 when it
// cannot be made or is not this user's own.
std::string visitor_file_dir();

// Writes all of data to fd, going on after interruptions; false on an error.
bool write_all(int fd, const char *data, size_t size);

// How long the wait for the program's window still has at `now`, when it
// began at the second `start` and lasts `ticks` ticks of the wall clock's
// seconds: false when it is over, else true with `left` set to the time up
// to the tick that ends it.
bool wait_left(time_t start, const timespec &now, int ticks, timespec &left);

// The whole program: returns its exit status, or ends it through fail().
int webspawn_main(int argc, char **argv);
