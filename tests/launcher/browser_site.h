// A site serving webspawn's browser mode for tests and measurements: a real
// Apache with the shipped configuration snippet, webspawn as its CGI
// program, the real bridge and Xvnc behind it, and a headless chromium as
// the visitor, all in a network and mount namespace of the calling
// process's own (its loopback, and a /tmp of its own for the X servers'
// locks and sockets). Also what a test reads from the page.
#pragma once

#include "chromium.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// What the machine lacks for such a site; empty when nothing.
std::string missing_browser_facility();

// The processes among pids whose command name is name.
std::vector<pid_t> named(const std::vector<pid_t> &pids, const std::string &name);

struct BrowserSite {
  // Enters the namespaces, installs and starts the site with an allow-list
  // of the viewer and the settings lines, and starts the browser. Empty
  // when all is up, else what failed.
  std::string start(const std::string &viewer, const std::string &web_conf,
                    const std::string &settings_lines);
  // Ends the browser, the server, and every process the site's requests started.
  void stop();
  ~BrowserSite() { stop(); }
  // Replaces the allow-list's settings (the next request reads them).
  void set_settings(const std::string &settings_lines);
  // The server's error log and the bridge's log.
  std::string logs() const;
  // The sessions' directories and token files in the state directory.
  std::string session_files() const;

  // The page's state: "connecting", "connected", "ended" or "refused".
  std::string state_of(const std::string &tab);
  // The colour of the display's pixel (x, y) in the page's canvas, as
  // "r,g,b"; empty while there is no picture.
  std::string pixel(const std::string &tab, int x, int y);
  // How many pixels of the display's rectangle are not white.
  int marked(const std::string &tab, int x, int y, int width, int height);
  // The size of the display in the canvas, "WxH".
  std::string display_size(const std::string &tab);
  // Clicks at the display's point (x, y), wherever the page shows it.
  void click_display(const std::string &tab, int x, int y);
  // True once the tab shows the viewer of the given size: connected, its
  // white drawing area and its panel where they belong.
  bool shows_viewer(const std::string &tab, int width, int height);
  // The same, asked once.
  bool showing_viewer(const std::string &tab, int width, int height);

  std::string dir, state, conf, allow_list, marker, viewer;
  pid_t server = -1;
  std::unique_ptr<Chromium> browser;
};
