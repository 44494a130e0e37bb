// webspawn's browser mode end to end: a real Apache with the shipped
// configuration snippet, the real websockify bridge and Xvnc, and Debian's
// chromium as the visitor, all in a network and mount namespace of the
// test's own (its loopback, and a /tmp of its own for the X servers' locks
// and sockets). The viewer must show in the page's canvas and take the
// visitor's mouse and keys; only a live session's token gets a page in; a
// closed page ends its session after the grace period; the limits count
// sessions.
#include "apache_server.h"
#include "browser.h"
#include "chromium.h"
#include "launch.h"
#include "text.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None that would clash.
#include "tcp_display.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string modules = "/usr/lib/apache2/modules/";

// The viewer's colours where the page must show them (its fallback
// resources): the drawing area is white, the panels around it CadetBlue2.
const char *const WHITE = "255,255,255";
const char *const PANEL = "142,229,238";

// What the machine lacks for these tests; empty when nothing.
std::string missing_facility() {
  if (geteuid() != 0)
    return "not root (the server needs its User switch, the test its namespaces)";
  for (const char *path : {"/usr/sbin/apache2", VNC_SERVER, BRIDGE_PROGRAM,
                           "/usr/share/novnc/core/rfb.js", "/etc/mime.types"})
    if (access(path, R_OK) != 0)
      return std::string(path) + " is not installed";
  if (access((modules + "mod_proxy_wstunnel.so").c_str(), R_OK) != 0)
    return "mod_proxy_wstunnel is not installed";
  if (chromium_binary().empty())
    return "chromium is not installed";
  return "";
}

// The processes of the sessions a launch started, by their command name.
std::vector<pid_t> named(const std::vector<pid_t> &pids, const std::string &name) {
  std::vector<pid_t> found;
  for (pid_t pid : pids) {
    std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n')
      comm.pop_back();
    if (comm == name)
      found.push_back(pid);
  }
  return found;
}

class BrowserSession : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why = missing_facility();
    if (why.empty())
      why = enter_namespaces();
    if (!why.empty()) {
      if (in_ci())
        FAIL() << "cannot run the browser tests: " << why;
      GTEST_SKIP() << "SKIPPED LOUDLY: cannot run the browser tests: " << why;
    }
    adopt_orphans();
    dir = make_temp_dir();
    chmod(dir.c_str(), 0755);
    install();
    ASSERT_EQ(run({"apache2", "-f", conf, "-k", "start"}), 0) << "apache2 did not start:\n"
                                                              << read_file(dir + "/logs/error.log");
    ASSERT_TRUE(eventually([&] { return !read_file(dir + "/run/httpd.pid").empty(); }));
    server = static_cast<pid_t>(atol(read_file(dir + "/run/httpd.pid").c_str()));
    browser = std::make_unique<Chromium>(dir + "/profile");
    ASSERT_TRUE(browser->ok()) << "chromium did not come up";
  }

  void TearDown() override {
    browser.reset();
    if (server > 0) {
      run({"apache2", "-f", conf, "-k", "stop"});
      waitpid(server, nullptr, 0);
    }
    for (pid_t pid : processes_with(marker))
      end_adopted(pid, SIGKILL);
    if (!dir.empty() && (HasFailure() || getenv("KEEP_APACHE_LOG") != nullptr))
      std::cerr << "error log:\n"
                << read_file(dir + "/logs/error.log") << "bridge log:\n"
                << read_file(state + "/bridge.log");
    if (!dir.empty())
      remove_dir(dir);
  }

  std::string enter_namespaces() {
    if (!use_private_network())
      return std::string("no network namespace: ") + strerror(errno);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
      return std::string("no mount namespace with a /tmp of its own: ") + strerror(errno);
    return "";
  }

  // The allow-list: the viewer and the settings, a short grace period so
  // that a closed page's session ends within the test.
  void write_allow_list(long grace) {
    write_file(allow_list, std::string(VIEWER_PATH) + "\n" + as_list_lines(viewer_settings(dir)) +
                               "max_viewers=3\nmax_per_address=2\ngrace=" + std::to_string(grace) +
                               "\n");
  }

  void install() {
    for (const char *sub : {"/cgi-bin", "/logs", "/run", "/htdocs", "/profile"})
      std::filesystem::create_directory(dir + sub);
    std::filesystem::copy_file(WEBSPAWN_PATH, dir + "/cgi-bin/webspawn");
    chmod((dir + "/cgi-bin/webspawn").c_str(), 0755);
    chmod((dir + "/htdocs").c_str(), 0755);
    allow_list = dir + "/webspawn.allow";
    marker = "WEBSPAWN_TEST_LAUNCH=browser." + std::to_string(getpid());
    const std::string user = getpwnam("www-data") != nullptr ? "www-data" : "nobody";
    const std::string group = user == "www-data" ? "www-data" : "nogroup";
    state = dir + "/state";
    std::filesystem::create_directory(state);
    chmod(state.c_str(), 0700);
    ASSERT_EQ(chown(state.c_str(), getpwnam(user.c_str())->pw_uid, 0), 0);
    write_allow_list(4);
    conf = dir + "/httpd.conf";
    std::string text = "ServerRoot " + dir + "\nServerName localhost\nListen 127.0.0.1:80\n" +
                       "Listen [::1]:80\nPidFile " + dir + "/run/httpd.pid\n" +
                       "DefaultRuntimeDir " + dir + "/run\nErrorLog " + dir +
                       "/logs/error.log\nLogLevel info\n";
    for (const char *module :
         {"mpm_event", "authz_core", "alias", "env", "cgid", "mime", "proxy", "proxy_wstunnel"})
      text +=
          std::string("LoadModule ") + module + "_module " + modules + "mod_" + module + ".so\n";
    text += "User " + user + "\nGroup " + group + "\nTypesConfig /etc/mime.types\n" +
            "DocumentRoot " + dir + "/htdocs\n<Directory " + dir +
            "/htdocs>\n  Require all granted\n</Directory>\n" + "ScriptAlias /cgi-bin/ " + dir +
            "/cgi-bin/\n<Directory " + dir + "/cgi-bin>\n  Require all granted\n" +
            "  SetEnv WEBSPAWN_ALLOW " + allow_list + "\n  SetEnv " +
            marker.substr(0, marker.find('=')) + " " + marker.substr(marker.find('=') + 1) +
            "\n</Directory>\n" + "Include " + WEB_CONF + "\n";
    write_file(conf, text);
  }

  // The page's state: "connecting", "connected", "ended" or "refused".
  std::string state_of(const std::string &tab) {
    return browser->evaluate(tab, "document.body ? document.body.dataset.state : ''");
  }

  // The colour of the display's pixel (x, y) in the page's canvas, as
  // "r,g,b"; empty while there is no picture.
  std::string pixel(const std::string &tab, int x, int y) {
    return browser->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                  " if (!c || !c.width) return '';"
                                  " const d = c.getContext('2d').getImageData(" +
                                      std::to_string(x) + "," + std::to_string(y) +
                                      ",1,1).data; return d[0] + ',' + d[1] + ',' + d[2]; })()");
  }

  // How many pixels of the display's rectangle are not white.
  int marked(const std::string &tab, int x, int y, int width, int height) {
    return atoi(browser
                    ->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                    " const d = c.getContext('2d').getImageData(" +
                                        std::to_string(x) + "," + std::to_string(y) + "," +
                                        std::to_string(width) + "," + std::to_string(height) +
                                        ").data; let n = 0; for (let i = 0; i < d.length; i += "
                                        "4) if (d[i] + d[i+1] + d[i+2] < 765) ++n; return n; })()")
                    .c_str());
  }

  // The size of the display in the canvas, "WxH".
  std::string display_size(const std::string &tab) {
    return browser->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                  " return c ? c.width + 'x' + c.height : ''; })()");
  }

  // Clicks at the display's point (x, y): the page scales the display to the
  // window, so the point is where the canvas shows it.
  void click_display(const std::string &tab, int x, int y) {
    std::istringstream at(browser->evaluate(
        tab, "(() => { const c = document.querySelector('#screen canvas');"
             " const r = c.getBoundingClientRect();"
             " return (r.left + (" +
                 std::to_string(x) + " + 0.5) * r.width / c.width) + ' ' + (r.top + (" +
                 std::to_string(y) + " + 0.5) * r.height / c.height); })()"));
    double page_x = 0, page_y = 0;
    at >> page_x >> page_y;
    browser->click(tab, page_x, page_y);
  }

  // Waits until the tab shows the viewer of the given size: its white
  // drawing area in the middle (off the centre, where the X server puts the
  // pointer) and its panel at the bottom left.
  bool shows_viewer(const std::string &tab, int width, int height) {
    return eventually(
        [&] {
          return state_of(tab) == "connected" &&
                 display_size(tab) == std::to_string(width) + "x" + std::to_string(height) &&
                 pixel(tab, width / 2 + 37, height / 2 + 29) == WHITE &&
                 pixel(tab, 3, height - 3) == PANEL;
        },
        400);
  }

  std::string session_dirs() {
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(sessions_dir(state)))
      names += entry.path().filename().string() + " ";
    for (const auto &entry : std::filesystem::directory_iterator(tokens_dir(state)))
      names += "token:" + entry.path().filename().string() + " ";
    return names;
  }

  const std::string page_url = "http://127.0.0.1/cgi-bin/webspawn?browser+quorel+-geometry+800x600";
  std::string dir, state, conf, allow_list, marker;
  pid_t server = -1;
  std::unique_ptr<Chromium> browser;
};

TEST_F(BrowserSession, ShowsTheViewerInThePageAndTakesTheVisitorsClicksAndKeys) {
  const std::string tab = browser->open_tab(page_url);
  ASSERT_FALSE(tab.empty());
  const bool shown = shows_viewer(tab, 800, 600);
  if (const char *shot = getenv("BROWSER_SCREENSHOT"))
    browser->screenshot(tab, shot);
  ASSERT_TRUE(shown) << "page state " << state_of(tab) << ", display " << display_size(tab)
                     << ", drawing area " << pixel(tab, 437, 329);
  EXPECT_EQ(browser->evaluate(tab, "document.contentType + '; ' + document.characterSet"),
            "text/html; UTF-8");

  // A click in the drawing area adds a site there.
  const int x = 300, y = 250;
  ASSERT_EQ(marked(tab, x - 5, y - 5, 11, 11), 0);
  click_display(tab, x, y);
  EXPECT_TRUE(eventually([&] { return marked(tab, x - 5, y - 5, 11, 11) > 0; }))
      << "no site drawn where the page was clicked";

  // Right moves the sweep line to the site: a line down the drawing area
  // through the site's column.
  const int column_before = marked(tab, x, 60, 1, 400);
  browser->press(tab, "ArrowRight", 39);
  EXPECT_TRUE(eventually([&] { return marked(tab, x, 60, 1, 400) > column_before + 300; }))
      << "the sweep line did not move to the site: " << marked(tab, x, 60, 1, 400)
      << " marked pixels in its column";
  if (const char *shot = getenv("BROWSER_SCREENSHOT"))
    browser->screenshot(tab, shot);
}

TEST_F(BrowserSession, OnlyALiveSessionsTokenGetsInAndAClosedPageEndsItsSession) {
  const std::string tab = browser->open_tab(page_url);
  ASSERT_FALSE(tab.empty());
  ASSERT_TRUE(shows_viewer(tab, 800, 600)) << "page state " << state_of(tab);
  const std::string token = browser->evaluate(
      tab, "document.querySelector('script[type=module]').textContent.match(/token=(\\w+)/)[1]");
  ASSERT_EQ(token.size(), 2 * TOKEN_BYTES) << token;
  ASSERT_EQ(named(processes_with(marker), "Xvnc").size(), 1u);

  // The same page with another token: the bridge lets it nowhere.
  std::string wrong = token;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  write_file(dir + "/htdocs/wrong.html", browser_page(BROWSER_PAGE_TEMPLATE, wrong, "quorel"));
  const std::string intruder = browser->open_tab("http://127.0.0.1/wrong.html");
  EXPECT_TRUE(eventually([&] { return state_of(intruder) == "refused"; }))
      << "page with a wrong token: " << state_of(intruder);
  EXPECT_EQ(state_of(tab), "connected");

  // Closing the page leaves the session without a client; after the grace
  // period it ends, and all of it goes.
  browser->close_tab(tab);
  EXPECT_TRUE(eventually(
      [&] {
        const std::vector<pid_t> left = processes_with(marker);
        return named(left, "Xvnc").empty() && named(left, "quorel").empty() &&
               session_dirs().empty();
      },
      400))
      << "left: " << session_dirs();

  // The old page, opened again, finds its session gone.
  write_file(dir + "/htdocs/stale.html", browser_page(BROWSER_PAGE_TEMPLATE, token, "quorel"));
  const std::string stale = browser->open_tab("http://127.0.0.1/stale.html");
  EXPECT_TRUE(eventually([&] { return state_of(stale) == "refused"; }))
      << "page with a stale token: " << state_of(stale);
}

// Requests sent at once from one address; the answers' status codes, sorted.
std::vector<int> flood(int family, const std::string &path, int count,
                       std::vector<std::string> *bodies = nullptr) {
  std::vector<std::unique_ptr<Request>> requests;
  for (int i = 0; i < count; ++i)
    requests.push_back(std::make_unique<Request>(family, path));
  std::vector<int> statuses;
  for (auto &request : requests) {
    std::string body;
    statuses.push_back(request->sent() ? request->answer(body) : 0);
    if (bodies != nullptr && statuses.back() == 200)
      bodies->push_back(request->head + "\r\n\r\n" + body);
  }
  std::sort(statuses.begin(), statuses.end());
  return statuses;
}

TEST_F(BrowserSession, TheLimitsCountSessionsAndRefuseTheOneBeyondThem) {
  write_allow_list(120); // no session may end on its own within the test
  const std::string path = "/cgi-bin/webspawn?browser+quorel";
  std::vector<std::string> pages;
  EXPECT_EQ(flood(AF_INET, path, 3, &pages), (std::vector<int>{200, 200, 503}));
  for (const std::string &page : pages) {
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("token="), std::string::npos);
  }
  EXPECT_EQ(flood(AF_INET6, path, 2), (std::vector<int>{200, 503}));
  EXPECT_EQ(named(processes_with(marker), "Xvnc").size(), 3u);

  Request beyond(AF_INET6, path);
  std::string body;
  EXPECT_EQ(beyond.answer(body), 503);
  EXPECT_EQ(body, "3 programs are running, as many as this server allows; try again later\n");
  EXPECT_EQ(named(processes_with(marker), "Xvnc").size(), 3u);
  EXPECT_EQ(named(processes_with(marker), "quorel").size(), 3u);
}

} // namespace
