// A headless chromium on a DevTools pipe: start, commands and their answers,
// and the few inputs the browser-mode tests need.
#include "chromium.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A JavaScript or JSON string literal for text.
std::string quoted(const std::string &text) {
  // The literal starts with its opening quote and every byte is then copied, escaped where needed.
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Each digit adds 6 bits and a byte is emitted whenever 8 or more are held. '=' padding and any
// other character are skipped, and leftover bits are dropped. For "TWE=": T=19, then W=22 gives 12
// bits and emits 1238>>4 = 77 ('M'), then E=4 emits 79236>>2 & 0xff = 97 ('a').
std::string base64_decoded(const std::string &text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else
      continue;
    // Only the low bits still pending are read, so higher bits shifted out or wrapped in the
    // unsigned value do no harm.
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

} // namespace

// The match is literal, with no space allowed around the colon, and may land in any nested object.
// The loop stops at the first unescaped quote, and \" reaches the default case, which keeps the
// quote.
std::string json_string(const std::string &json, const std::string &key) {
  const std::string start = "\"" + key + "\":\"";
  size_t at = json.find(start);
  if (at == std::string::npos)
    return "";
  std::string out;
  for (at += start.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out += json[at];
      continue;
    }
    const char e = json[++at];
    switch (e) {
    case 'n':
      out += '\n';
      break;
    case 't':
      out += '\t';
      break;
    case 'r':
      out += '\r';
      break;
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'u': {
      // The texts the tests read are ASCII; others are kept as a '?'.
      const unsigned code =
          static_cast<unsigned>(strtoul(json.substr(at + 1, 4).c_str(), nullptr, 16));
      out += code < 0x80 ? static_cast<char>(code) : '?';
      // Skips the four hex digits; the loop's ++at then moves past the last one.
      at += 4;
      break;
    }
    default:
      out += e;
    }
  }
  return out;
}

// Returns the first of the two paths that is executable.
std::string chromium_binary() {
  for (const char *path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(path, X_OK) == 0)
      return path;
  return "";
}

// down carries commands to the browser and up carries its answers back. On an early return pid
// stays -1, so ok() is false and command() answers empty.
Chromium::Chromium(const std::string &profile_dir, int width, int height) {
  const std::string binary = chromium_binary();
  int down[2], up[2];
  if (binary.empty() || pipe(down) != 0 || pipe(up) != 0)
    return;
  pid = fork();
  if (pid == 0) {
    // The browser reads commands on 3 and writes answers on 4.
    int in = dup(down[0]), out = dup(up[1]);
    // --remote-debugging-pipe reads commands on descriptor 3 and writes answers on 4.
    if (dup2(in, 3) != 3 || dup2(out, 4) != 4)
      _exit(127);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // Closes every descriptor from 5 up, so the browser keeps none of the test process's other
    // descriptors, including the original pipe ends.
    close_range(5, ~0U, 0);
    const std::string profile = "--user-data-dir=" + profile_dir;
    const std::string size =
        "--window-size=" + std::to_string(width) + "," + std::to_string(height);
    execl(binary.c_str(), "chromium", "--headless", "--no-sandbox", "--disable-gpu",
          "--disable-quic", "--no-first-run", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--disable-extensions",
          "--remote-debugging-pipe", profile.c_str(), size.c_str(), "about:blank", nullptr);
    _exit(127);
  }
  // The parent drops the child's ends, so a read on from sees end of file once the browser exits.
  close(down[0]);
  close(up[1]);
  to = down[1];
  from = up[0];
  // Close-on-exec keeps processes the tests start later from holding these pipe ends open.
  fcntl(to, F_SETFD, FD_CLOEXEC);
  fcntl(from, F_SETFD, FD_CLOEXEC);
  // A write to a browser that is gone then fails in send() instead of killing the test with
  // SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // Kept open so that closing the tabs under test never ends the browser.
  const std::string answer = command("Target.createTarget", "{\"url\":\"about:blank\"}");
  first_tab = json_string(answer, "targetId");
}

Chromium::~Chromium() {
  if (pid <= 0)
    return;
  command("Browser.close");
  close(to);
  // The browser ends on Browser.close; one that hangs is ended.
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool Chromium::send(const std::string &message) {
  // The pipe protocol ends each message with a NUL byte. The loop resumes after partial writes and
  // retries on EINTR.
  std::string data = message + '\0';
  size_t done = 0;
  while (done < data.size()) {
    ssize_t got = write(to, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Messages beyond the first in one read stay in pending for later calls. Empty means 60 seconds of
// silence, a read error or end of file.
std::string Chromium::receive() {
  for (;;) {
    const size_t end = pending.find('\0');
    if (end != std::string::npos) {
      std::string message = pending.substr(0, end);
      pending.erase(0, end + 1);
      return message;
    }
    // A browser that stops answering for this long is broken.
    pollfd watch = {from, POLLIN, 0};
    if (poll(&watch, 1, 60000) <= 0)
      return "";
    char buffer[65536];
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return "";
    pending.append(buffer, static_cast<size_t>(got));
  }
}

std::string Chromium::command(const std::string &method, const std::string &params,
                              const std::string &tab) {
  if (pid <= 0)
    return "";
  // Ids increase, so each answer can be matched to its command.
  const int id = next_id++;
  std::string message =
      "{\"id\":" + std::to_string(id) + ",\"method\":" + quoted(method) + ",\"params\":" + params;
  if (!tab.empty())
    message += ",\"sessionId\":" + quoted(tab);
  if (!send(message + "}"))
    return "";
  // The trailing comma keeps id 1 from matching an answer to id 12. Events and answers to other
  // ids are read and dropped.
  const std::string mark = "{\"id\":" + std::to_string(id) + ",";
  for (;;) {
    std::string answer = receive();
    if (answer.empty() || answer.compare(0, mark.size(), mark) == 0)
      return answer;
  }
}

std::string Chromium::open_tab(const std::string &url) {
  const std::string target =
      json_string(command("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
  if (target.empty())
    return "";
  // flatten lets later commands name the tab by sessionId on this same pipe. The handle returned
  // is that session, not the target.
  const std::string tab = json_string(
      command("Target.attachToTarget", "{\"targetId\":" + quoted(target) + ",\"flatten\":true}"),
      "sessionId");
  if (tab.empty())
    return "";
  command("Page.enable", "{}", tab);
  // The tab has the focus, as the one a visitor looks at.
  command("Page.bringToFront", "{}", tab);
  // Returns without waiting for the load, so callers poll the page.
  command("Page.navigate", "{\"url\":" + quoted(url) + "}", tab);
  return tab;
}

void Chromium::close_tab(const std::string &tab) {
  // Runs in the tab's session to find its target id, which closeTarget needs.
  const std::string info = command("Target.getTargetInfo", "{}", tab);
  const std::string target = json_string(info, "targetId");
  if (!target.empty())
    command("Target.closeTarget", "{\"targetId\":" + quoted(target) + "}");
}

std::string Chromium::evaluate(const std::string &tab, const std::string &expression) {
  // The async wrapper awaits a promise and String() turns any value into text, so returnByValue
  // always carries a string in "value".
  const std::string answer =
      command("Runtime.evaluate",
              "{\"expression\":" + quoted("(async () => String(await (" + expression + ")))()") +
                  ",\"awaitPromise\":true,\"returnByValue\":true}",
              tab);
  if (answer.find("\"exceptionDetails\"") != std::string::npos)
    return "error: " + json_string(answer, "description");
  return json_string(answer, "value");
}

void Chromium::click(const std::string &tab, double x, double y) {
  // std::to_string prints six decimals, so 300 becomes 300.000000, still a valid JSON number.
  const std::string at = ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y);
  command("Input.dispatchMouseEvent", "{\"type\":\"mouseMoved\"" + at + "}", tab);
  command("Input.dispatchMouseEvent",
          "{\"type\":\"mousePressed\",\"button\":\"left\",\"buttons\":1,\"clickCount\":1" + at +
              "}",
          tab);
  command("Input.dispatchMouseEvent",
          "{\"type\":\"mouseReleased\",\"button\":\"left\",\"buttons\":0,\"clickCount\":1" + at +
              "}",
          tab);
}

void Chromium::press(const std::string &tab, const std::string &key, int key_code) {
  const std::string fields = ",\"key\":" + quoted(key) + ",\"code\":" + quoted(key) +
                             ",\"windowsVirtualKeyCode\":" + std::to_string(key_code) +
                             ",\"nativeVirtualKeyCode\":" + std::to_string(key_code) + "}";
  // rawKeyDown sends no char event, so only key handlers see the press. code repeats the key's
  // name, as in ArrowRight.
  command("Input.dispatchKeyEvent", "{\"type\":\"rawKeyDown\"" + fields, tab);
  command("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"" + fields, tab);
}

bool Chromium::screenshot(const std::string &tab, const std::string &png_path) {
  // The answer's data field holds the PNG in base64; false when it is missing or the file write
  // fails.
  const std::string data =
      json_string(command("Page.captureScreenshot", "{\"format\":\"png\"}", tab), "data");
  if (data.empty())
    return false;
  std::ofstream out(png_path, std::ios::binary);
  out << base64_decoded(data);
  return static_cast<bool>(out);
}
