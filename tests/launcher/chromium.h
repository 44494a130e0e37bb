// Debian's chromium, headless, driven through its DevTools protocol over a
// pipe (--remote-debugging-pipe: JSON messages ending in a NUL byte on
// descriptors 3 and 4), as a visitor's browser for the browser mode's tests
// and measurements. Each tab is a target with a session of its own.
#pragma once

#include <string>
#include <sys/types.h>

// The browser binary, or empty when it is not installed.
std::string chromium_binary();

class Chromium {
public:
  // Starts the browser with a fresh profile in profile_dir and a window of
  // width x height; ok() says whether it came up.
  Chromium(const std::string &profile_dir, int width = 1024, int height = 768);
  ~Chromium();
  Chromium(const Chromium &) = delete;
  Chromium &operator=(const Chromium &) = delete;
  bool ok() const { return pid > 0 && !first_tab.empty(); }

  // Opens a new tab on url; returns its handle (the DevTools session), or
  // empty when it could not.
  std::string open_tab(const std::string &url);
  // Closes the tab, as a visitor closing the page.
  void close_tab(const std::string &tab);

  // Evaluates a JavaScript expression in the tab and returns its value as
  // a string (String() of it; a promise is awaited), or "error: ..." when
  // it threw.
  std::string evaluate(const std::string &tab, const std::string &expression);

  // A click with the left button at the page's point (x, y), and a press and
  // release of a key by its DOM name ("ArrowRight") with its key code.
  void click(const std::string &tab, double x, double y);
  void press(const std::string &tab, const std::string &key, int key_code);

  // The tab as the visitor sees it, written as a PNG file.
  bool screenshot(const std::string &tab, const std::string &png_path);

  // Sends a command (params as JSON text) and returns the whole answer,
  // skipping events; empty when the browser is gone.
  std::string command(const std::string &method, const std::string &params = "{}",
                      const std::string &tab = "");

private:
  bool send(const std::string &message);
  std::string receive();

  pid_t pid = -1;
  int to = -1, from = -1;
  int next_id = 1;
  std::string pending;   // bytes read past the last message
  std::string first_tab; // the tab the browser starts with, kept open
};

// The value of the first "key":"..." string in a JSON text, its escapes
// decoded; empty when there is none.
std::string json_string(const std::string &json, const std::string &key);
