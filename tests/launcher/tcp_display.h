// Display 0 of this host over TCP, as a remote requester's display looks to
// the viewer: an Xvfb in a network namespace of the test's own, so that no
// other X server on the machine holds the display or its port.
#pragma once

#include <netinet/in.h>
#include <string>
#include <sys/types.h>
// After GoogleTest in the users: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <vector>

// Moves this process into a new network namespace with its loopback up.
// False when that is not allowed here (the test is then still in the
// machine's own network).
bool use_private_network();

// Starts Xvfb on display 0, listening on TCP only and without a lock file,
// its messages in log. Returns its process id once it accepts connections,
// -1 when it did not come up.
pid_t start_tcp_xvfb(const std::string &log);

// The top-level windows of class window_class on the display.
std::vector<Window> windows_of_class(Display *display, const char *window_class);

// A listener on the port of display 0 at address (host order) that takes
// connections into its backlog and never answers them; its descriptor, or -1.
int silent_display(in_addr_t address);
