// The browser mode's site for tests and measurements.
#include "browser_site.h"
#include "apache_server.h"
#include "browser.h"
#include "launch.h"
#include "tcp_display.h"
#include "text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used both to check for mod_proxy_wstunnel and to build each LoadModule line.
const std::string modules = "/usr/lib/apache2/modules/";

// The viewer's colours where the page must show them (its fallback
// resources): the drawing area is white, the panels around it CadetBlue2.
const char *const WHITE = "255,255,255";
// These are written as "r,g,b", the form pixel() returns, so the two compare as strings.
const char *const PANEL = "142,229,238";

// The first directory under /tmp that holds path, or "" when path lies elsewhere.
std::string top_under_tmp(const std::string &path) {
  // "/tmp/build/src" gives "/tmp/build", and "/tmp/build" alone gives itself, because find returns
  // npos. "/tmpx/a" and "/home/a" give "".
  if (path.rfind("/tmp/", 0) != 0)
    return "";
  return path.substr(0, path.find('/', 5));
}

// The site gets a /tmp of its own (its X servers' sockets and locks stay apart from the
// machine's); a checkout or build tree living under the machine's /tmp is bound back into it.
std::string enter_namespaces(const std::vector<std::string> &needed) {
  if (!use_private_network())
    return std::string("no network namespace: ") + strerror(errno);
  // Mounting / recursively private keeps the tmpfs and the bind mounts below from reaching the
  // machine's mount namespace.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("no mount namespace: ") + strerror(errno);
  // This is opened before the tmpfs hides the machine's /tmp. Through /proc/self/fd the descriptor
  // still reaches the old directory.
  const int old_tmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (old_tmp < 0 || mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
    return std::string("no /tmp of its own: ") + strerror(errno);
  std::string why;
  for (const std::string &path : needed) {
    const std::string top = top_under_tmp(path);
    // Paths outside /tmp are skipped, and so is a top directory already bound by an earlier path
    // that shares it.
    if (top.empty() || std::filesystem::exists(top))
      continue;
    // For descriptor 5 and top "/tmp/build", the source is "/proc/self/fd/5/build".
    const std::string source = "/proc/self/fd/" + std::to_string(old_tmp) + top.substr(4);
    std::filesystem::create_directory(top);
    // The first bind that fails stops the loop, and its reason is returned.
    if (mount(source.c_str(), top.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      why = "cannot bind " + top + " into the private /tmp: " + strerror(errno);
      break;
    }
  }
  close(old_tmp);
  return why;
}

} // namespace

// Gives the first missing piece as a reason, or "" when everything is present. Each file is
// checked only for read access.
std::string missing_browser_facility() {
  if (geteuid() != 0)
    return "not root (the server needs its User switch, the site its namespaces)";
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

// The kernel ends comm with a newline, which is stripped here. A process that has gone reads as
// empty and is dropped. comm is cut to 15 characters, so a longer name never matches.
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

std::string BrowserSite::start(const std::string &viewer_path, const std::string &web_conf,
                               const std::string &settings_lines) {
  // The namespaces come first, so the site's directory is made after the private /tmp is in place.
  std::string why = enter_namespaces({WEBSPAWN_PATH, viewer_path, web_conf});
  if (!why.empty())
    return why;
  adopt_orphans();
  viewer = viewer_path;
  dir = make_temp_dir();
  // 0755 lets the server's user reach the program and the allow-list inside.
  chmod(dir.c_str(), 0755);
  for (const char *sub : {"/cgi-bin", "/logs", "/run", "/htdocs", "/profile"})
    std::filesystem::create_directory(dir + sub);
  std::filesystem::copy_file(WEBSPAWN_PATH, dir + "/cgi-bin/webspawn");
  chmod((dir + "/cgi-bin/webspawn").c_str(), 0755);
  chmod((dir + "/htdocs").c_str(), 0755);
  allow_list = dir + "/webspawn.allow";
  // The pid in the marker limits processes_with and stop() to this run's viewers. It reaches
  // webspawn as an environment variable through SetEnv.
  marker = "WEBSPAWN_TEST_LAUNCH=browser." + std::to_string(getpid());
  const std::string user = getpwnam("www-data") != nullptr ? "www-data" : "nobody";
  const std::string group = user == "www-data" ? "www-data" : "nogroup";
  // The sessions are kept where the server's user, and only it, may write.
  state = dir + "/state";
  std::filesystem::create_directory(state);
  chmod(state.c_str(), 0700);
  if (chown(state.c_str(), getpwnam(user.c_str())->pw_uid, 0) != 0)
    return std::string("cannot give the state directory to ") + user + ": " + strerror(errno);
  // This needs viewer, dir and allow_list to be set already.
  set_settings(settings_lines);
  conf = dir + "/httpd.conf";
  std::string text = "ServerRoot " + dir + "\nServerName localhost\nListen 127.0.0.1:80\n" +
                     "Listen [::1]:80\nPidFile " + dir + "/run/httpd.pid\n" + "DefaultRuntimeDir " +
                     dir + "/run\nErrorLog " + dir + "/logs/error.log\nLogLevel info\n";
  // The modules are loaded in this order, before any directive that uses them.
  for (const char *module :
       {"mpm_event", "authz_core", "alias", "env", "cgid", "mime", "proxy", "proxy_wstunnel"})
    text += std::string("LoadModule ") + module + "_module " + modules + "mod_" + module + ".so\n";
  text += "User " + user + "\nGroup " + group + "\nTypesConfig /etc/mime.types\n" +
          "DocumentRoot " + dir + "/htdocs\n<Directory " + dir +
          "/htdocs>\n  Require all granted\n</Directory>\n" + "ScriptAlias /cgi-bin/ " + dir +
          "/cgi-bin/\n<Directory " + dir + "/cgi-bin>\n  Require all granted\n" +
          "  SetEnv WEBSPAWN_ALLOW " + allow_list + "\n  SetEnv " +
          marker.substr(0, marker.find('=')) + " " + marker.substr(marker.find('=') + 1) +
          "\n</Directory>\n" + "Include " + web_conf + "\n";
  write_file(conf, text);
  if (run({"apache2", "-f", conf, "-k", "start"}) != 0)
    return "apache2 did not start:\n" + read_file(dir + "/logs/error.log");
  // The server's pid is read only once the pid file has content.
  if (!eventually([&] { return !read_file(dir + "/run/httpd.pid").empty(); }))
    return "apache2 wrote no process id";
  server = static_cast<pid_t>(atol(read_file(dir + "/run/httpd.pid").c_str()));
  // The browser starts only after the server is up.
  browser = std::make_unique<Chromium>(dir + "/profile");
  if (!browser->ok())
    return "chromium did not come up";
  return "";
}

void BrowserSite::stop() {
  // The browser goes first, then the server, then any viewer still carrying the marker, then the
  // directory. server at -1 and a cleared dir make a second call skip the stop and the removal.
  browser.reset();
  if (server > 0) {
    run({"apache2", "-f", conf, "-k", "stop"});
    waitpid(server, nullptr, 0);
    server = -1;
  }
  if (!marker.empty())
    for (pid_t pid : processes_with(marker))
      end_adopted(pid, SIGKILL);
  if (!dir.empty())
    remove_dir(dir);
  dir.clear();
}

void BrowserSite::set_settings(const std::string &settings_lines) {
  // The viewer's path is the first line, followed by the built settings and then the caller's
  // lines. Calling this again rewrites the whole list.
  write_file(allow_list, viewer + "\n" + as_list_lines(viewer_settings(dir)) + settings_lines);
}

std::string BrowserSite::logs() const {
  return "error log:\n" + read_file(dir + "/logs/error.log") + "bridge log:\n" +
         read_file(state + "/bridge.log");
}

std::string BrowserSite::state_of(const std::string &tab) {
  // Gives an empty string while the page has no body.
  return browser->evaluate(tab, "document.body ? document.body.dataset.state : ''");
}

std::string BrowserSite::pixel(const std::string &tab, int x, int y) {
  // Gives "" when there is no canvas or its width is still 0, otherwise one pixel as "r,g,b".
  return browser->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                " if (!c || !c.width) return '';"
                                " const d = c.getContext('2d').getImageData(" +
                                    std::to_string(x) + "," + std::to_string(y) +
                                    ",1,1).data; return d[0] + ',' + d[1] + ',' + d[2]; })()");
}

int BrowserSite::marked(const std::string &tab, int x, int y, int width, int height) {
  // Counts the pixels in the rectangle that are not pure white: 765 is 3 × 255.
  return atoi(browser
                  ->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                  " const d = c.getContext('2d').getImageData(" +
                                      std::to_string(x) + "," + std::to_string(y) + "," +
                                      std::to_string(width) + "," + std::to_string(height) +
                                      ").data; let n = 0; for (let i = 0; i < d.length; i += "
                                      "4) if (d[i] + d[i+1] + d[i+2] < 765) ++n; return n; })()")
                  .c_str());
}

std::string BrowserSite::display_size(const std::string &tab) {
  return browser->evaluate(tab, "(() => { const c = document.querySelector('#screen canvas');"
                                " return c ? c.width + 'x' + c.height : ''; })()");
}

// The page scales the display to the window: the point is where the
// canvas shows it.
void BrowserSite::click_display(const std::string &tab, int x, int y) {
  // The centre of display pixel x maps to left + (x + 0.5) × shown width / canvas width. A canvas
  // 800 wide shown 400 wide at left 10 puts x = 100 at 60.25.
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

// The drawing area is probed off the centre, where the X server puts the
// pointer.
bool BrowserSite::showing_viewer(const std::string &tab, int width, int height) {
  // The conditions are checked in order and stop at the first that fails. For 400x300 the white
  // probe is at (237, 179), and the panel probe sits near the bottom-left corner at (3, 297).
  return state_of(tab) == "connected" &&
         display_size(tab) == std::to_string(width) + "x" + std::to_string(height) &&
         pixel(tab, width / 2 + 37, height / 2 + 29) == WHITE && pixel(tab, 3, height - 3) == PANEL;
}

bool BrowserSite::shows_viewer(const std::string &tab, int width, int height) {
  // 400 tries, 50 ms apart, allow about 20 seconds.
  return eventually([&] { return showing_viewer(tab, width, height); }, 400);
}

std::string BrowserSite::session_files() const {
  std::string names;
  // Each name is followed by a space, and token files are prefixed "token:". directory_iterator
  // throws when either directory does not exist.
  for (const auto &entry : std::filesystem::directory_iterator(sessions_dir(state)))
    names += entry.path().filename().string() + " ";
  for (const auto &entry : std::filesystem::directory_iterator(tokens_dir(state)))
    names += "token:" + entry.path().filename().string() + " ";
  return names;
}
