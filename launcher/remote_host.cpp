// The display of the requesting host. The host comes from the web server,
// but a host name there is whatever the requester's reverse DNS says, so
// only host names and addresses pass: anything else could name another
// transport ("unix/", or the bare name "unix", which is the local socket)
// or another display (":"), or break the line of a log.
#include "webspawn.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

char display[DISPLAY_SIZE];

// The longest host that fits beside "DISPLAY=", ":0.0" and the NUL.
constexpr int HOST_MAX = DISPLAY_SIZE - 1 - (int)(sizeof "DISPLAY=" - 1) - (int)(sizeof ":0.0" - 1);

static bool is_host_name(const char *host) {
  if (strcasecmp(host, "unix") == 0)
    return false;
  return strspn(host, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-") ==
         strlen(host);
}

// The IPv6 address in host, which may come in brackets already; empty when
// host is none.
static std::string ipv6_address(const char *host) {
  std::string address = host;
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  in6_addr ignored;
  return inet_pton(AF_INET6, address.c_str(), &ignored) == 1 ? address : "";
}

void make_display(const char *remote_host, const char *remote_addr) {
  const char *name = "REMOTE_HOST";
  const char *host = remote_host;
  if (host == nullptr || *host == '\0') {
    name = "REMOTE_ADDR";
    host = remote_addr;
  }
  if (host == nullptr || *host == '\0')
    fail("neither REMOTE_HOST nor REMOTE_ADDR is set");
  if (strlen(host) > static_cast<size_t>(HOST_MAX))
    fail("%s is longer than %d characters", name, HOST_MAX);
  if (is_host_name(host)) {
    snprintf(display, sizeof display, "DISPLAY=%s:0.0", host);
    return;
  }
  // X reads the display number after the last ":", so an IPv6 address goes
  // in brackets, which the X library takes as a numeric address.
  std::string address = ipv6_address(host);
  if (address.empty())
    fail("%s \"%s\" is not a host name or address", name, shown(host).c_str());
  snprintf(display, sizeof display, "DISPLAY=[%s]:0.0", address.c_str());
}
