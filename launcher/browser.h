// webspawn's browser mode: a request whose first piece is "browser" starts
// the program on a private X server with a VNC front (Xvnc) instead of the
// visitor's display, and answers with a page that shows that display through
// noVNC and a WebSocket bridge (websockify). Each session is a supervisor
// process with its X server and program, a directory, and a token file the
// bridge admits connections by; the supervisor removes all of it when the
// session ends.
#pragma once

#include "webspawn.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// The first piece of a request for the browser.
constexpr const char *BROWSER_PIECE = "browser";

// The programs a session needs (Debian's tigervnc-standalone-server and
// websockify).
constexpr const char *VNC_SERVER = "/usr/bin/Xvnc";
constexpr const char *BRIDGE_PROGRAM = "/usr/bin/websockify";

// Bytes of the kernel's randomness in a token (written as twice as many hex digits).
constexpr size_t TOKEN_BYTES = 16;
// Seconds the X server may take to come up, and the bridge to take connections.
constexpr int SERVER_START_SECONDS = 10;

// A size of the session's screen, in pixels.
struct ScreenSize {
  int width = 0, height = 0;
};
// The screen when the request asks for no size, and the bounds of what it may ask for.
constexpr ScreenSize DEFAULT_SCREEN{1024, 768};
constexpr ScreenSize SMALLEST_SCREEN{200, 150};
constexpr ScreenSize LARGEST_SCREEN{3840, 2160};

// count bytes from the kernel's random source, as lower-case hex digits;
// ends the program when the source cannot be read.
std::string random_hex(size_t count);

// A new session token: TOKEN_BYTES random bytes in hex.
inline std::string new_token() {
  return random_hex(TOKEN_BYTES);
}

// True when piece is the toolkit's -geometry option or an abbreviation of it.
bool is_geometry_option(const char *piece);

// The size at the start of an X geometry ("WxH", "=WxH+X+Y"); false when it
// names none (an offset alone, or not a geometry).
bool size_of_geometry(const char *geometry, ScreenSize &size);

// The screen for the request in the piece table: the size of the last
// geometry it gives the program, else DEFAULT_SCREEN with a geometry for
// the program to fill it added to the pieces. Ends the program when the
// size is outside SMALLEST_SCREEN..LARGEST_SCREEN or the table is full.
ScreenSize screen_for_request();

// The line of the bridge's token file that admits token to the VNC server
// listening on the Unix socket at socket_path.
std::string token_line(const std::string &token, const std::string &socket_path);

// text with &, <, >, " and ' written as HTML character references.
std::string html_escaped(const std::string &text);

// The page for a session: the template with {{token}}, {{program}} (the
// program's last path component, escaped), {{novnc}} and {{bridge}} (the
// settings' URL paths) filled in.
std::string browser_page(const std::string &page_template, const std::string &token,
                         const std::string &program);
// The page template built in from web/browser.html.
extern const char *const BROWSER_PAGE_TEMPLATE;

// Where sessions and the bridge keep their files in the state directory.
std::string sessions_dir(const std::string &state_dir);
std::string tokens_dir(const std::string &state_dir);

// "<pid> <start time>\n": the line that names one process in a session's
// records, or "" when pid is no live process.
std::string process_line(pid_t pid);

// Ends and removes, under the state directory's lock, every session whose
// supervisor is gone (a crash, a restart of the machine or the server):
// its recorded processes that still run, its token file and its directory.
// Returns how many it removed.
int reap_stale_sessions(const std::string &state_dir);

// Removes path and, when it is a directory, everything under it, without
// following symbolic links.
void remove_tree(const std::string &path);

// Starts the bridge when none of webspawn's own runs (its record in the
// state directory names a live process), and waits until it takes
// connections on the loopback port; ends the program when it does not.
void ensure_bridge(const std::string &state_dir);

// The browser mode of webspawn_main, once the pieces have lost "browser":
// returns the exit status, or ends the program through fail().
int browser_main();
