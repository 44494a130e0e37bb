// The display of the requesting host. The host comes from the web server,
// but a host name there is whatever the requester's reverse DNS says: it is
// used only when it resolves back to the requester's address, and only
// host names and addresses pass: anything else could name another
// transport ("unix/", or the bare name "unix", which is the local socket)
// or another display (":"), or break the line of a log.
#include "webspawn.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

char display[DISPLAY_SIZE];
std::string visitor;

// The longest host that fits beside "DISPLAY=", ":0.0" and the NUL.
constexpr int HOST_MAX = DISPLAY_SIZE - 1 - (int)(sizeof "DISPLAY=" - 1) - (int)(sizeof ":0.0" - 1);

static bool is_host_name(const char *host) {
  if (strcasecmp(host, "unix") == 0)
    return false;
  return strspn(host, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-") ==
         strlen(host);
}

// The IPv6 address in host, which may come in brackets already; empty when
// host is none. A zone ("%eth0") names the interface of a link-local
// address, which means nothing without one; on any other address it is
// refused.
static std::string ipv6_address(const char *host) {
  std::string address = host;
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  const size_t percent = address.find('%');
  const std::string bare = address.substr(0, percent);
  in6_addr parsed;
  if (inet_pton(AF_INET6, bare.c_str(), &parsed) != 1)
    return "";
  if (percent == std::string::npos)
    return address;
  const std::string zone = address.substr(percent + 1);
  const bool zone_ok =
      !zone.empty() && zone.size() < IF_NAMESIZE &&
      strspn(zone.c_str(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
          zone.size();
  return zone_ok && IN6_IS_ADDR_LINKLOCAL(&parsed) ? address : "";
}

// The address as 16 bytes, an IPv4 one mapped into IPv6, so that the two
// ways of writing one address compare equal; false when text is none.
static bool address_bytes(const char *text, in6_addr &bytes) {
  in_addr v4;
  if (inet_pton(AF_INET, text, &v4) == 1) {
    memset(&bytes, 0, sizeof bytes);
    bytes.s6_addr[10] = bytes.s6_addr[11] = 0xff;
    memcpy(&bytes.s6_addr[12], &v4, sizeof v4);
    return true;
  }
  std::string bare = text;
  bare = bare.substr(0, bare.find('%'));
  return inet_pton(AF_INET6, bare.c_str(), &bytes) == 1;
}

bool resolves_to(const char *name, const char *address) {
  in6_addr wanted;
  if (!address_bytes(address, wanted))
    return false;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0)
    return false;
  bool same = false;
  for (addrinfo *a = found; a != nullptr && !same; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN];
    const void *raw =
        a->ai_family == AF_INET
            ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr)
            : static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(a->ai_addr)->sin6_addr);
    in6_addr got;
    same = inet_ntop(a->ai_family, raw, text, sizeof text) != nullptr && address_bytes(text, got) &&
           memcmp(&got, &wanted, sizeof got) == 0;
  }
  freeaddrinfo(found);
  return same;
}

void make_display(const char *remote_host, const char *remote_addr) {
  const char *name = "REMOTE_HOST";
  const char *host = remote_host;
  const bool have_addr = remote_addr != nullptr && *remote_addr != '\0';
  if (host == nullptr || *host == '\0' || (have_addr && !resolves_to(host, remote_addr))) {
    name = "REMOTE_ADDR";
    host = remote_addr;
  }
  if (host == nullptr || *host == '\0')
    fail("neither REMOTE_HOST nor REMOTE_ADDR is set");
  if (strlen(host) > static_cast<size_t>(HOST_MAX))
    fail("%s is longer than %d characters", name, HOST_MAX);
  // Escaped: it goes into the state directory's records, one a line.
  visitor = shown(have_addr ? remote_addr : host);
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
