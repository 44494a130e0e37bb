// webspawn where it is used: behind a real Apache with CGI, configured here
// in a scratch directory and listening on 127.0.0.1 and ::1 in a network
// namespace of the test's own, where Xvfb serves display 0 over TCP. A
// request starts the viewer on the requester's display; the viewer outlives
// the request and a restart and a stop of the server; what the request must
// not choose is refused through the same path.
#include "apache_server.h"
#include "launch.h"
#include "text.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None that would clash.
#include "tcp_display.h"
#include <X11/Xatom.h>

#include <algorithm>
#include <arpa/inet.h>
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
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Server {
  const char *cgi_module; // mod_cgi or mod_cgid
  const char *mpm;        // the MPM it is normally used with
  bool log_escapes;       // the program's standard error reaches the log with "\" doubled
};

void PrintTo(const Server &server, std::ostream *out) {
  *out << "mod_" << server.cgi_module << " with mod_" << server.mpm;
}

class ApacheEndToEnd : public ::testing::TestWithParam<Server> {
protected:
  void SetUp() override {
    std::string why = enter_namespaces();
    if (!why.empty()) {
      if (in_ci())
        FAIL() << "cannot run the web server test: " << why;
      GTEST_SKIP() << "SKIPPED LOUDLY: cannot run the web server test: " << why;
    }
    adopt_orphans();
    dir = make_temp_dir();
    // The server's user has to reach the program and the allow-list.
    chmod(dir.c_str(), 0755);
    xvfb = start_tcp_xvfb(dir + "/xvfb.log");
    ASSERT_GT(xvfb, 0) << "Xvfb did not come up on display 0:\n" << read_file(dir + "/xvfb.log");
    install();
    start_server();
  }

  void TearDown() override {
    if (display != nullptr)
      XCloseDisplay(display);
    if (server > 0) {
      run({"apache2", "-f", conf, "-k", "stop"});
      waitpid(server, nullptr, 0);
    }
    for (pid_t viewer : processes_with(marker))
      end_adopted(viewer, SIGKILL);
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
    if (!dir.empty() && (HasFailure() || getenv("KEEP_APACHE_LOG") != nullptr))
      std::cerr << "error log:\n" << read_file(dir + "/logs/error.log");
    if (!dir.empty())
      remove_dir(dir);
    if (!hosts_dir.empty()) {
      umount2("/etc/hosts", MNT_DETACH);
      remove_dir(hosts_dir);
    }
  }

  // A network namespace for the ports and display 0, and a mount namespace
  // in which 127.0.0.1 is called "unix/evil", as a requester's reverse DNS
  // may say. Empty when done, else what stands in the way.
  std::string enter_namespaces() {
    if (geteuid() != 0)
      return "not root (the server needs its User switch, the test its namespaces)";
    if (access("/usr/sbin/apache2", X_OK) != 0)
      return "apache2 is not installed";
    if (!use_private_network())
      return std::string("no network namespace: ") + strerror(errno);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("no mount namespace: ") + strerror(errno);
    hosts_dir = make_temp_dir();
    const std::string hosts = hosts_dir + "/hosts";
    // 127.0.0.2 is called "0", a name that resolves to no address of its
    // own (as a number, it is 0.0.0.0, this host).
    write_file(hosts, "127.0.0.1 unix/evil\n::1 localhost\n127.0.0.2 0\n");
    if (mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
      return std::string("cannot put a hosts file of its own in place: ") + strerror(errno);
    return "";
  }

  // webspawn as a CGI program, its allow-list naming the built viewer, and
  // the server's configuration.
  void install() {
    std::filesystem::create_directory(dir + "/cgi-bin");
    std::filesystem::create_directory(dir + "/logs");
    std::filesystem::create_directory(dir + "/run");
    std::filesystem::copy_file(WEBSPAWN_PATH, dir + "/cgi-bin/webspawn");
    chmod((dir + "/cgi-bin/webspawn").c_str(), 0755);
    allow_list = dir + "/webspawn.allow";
    marker = "WEBSPAWN_TEST_LAUNCH=apache." + std::to_string(getpid());
    const std::string user = getpwnam("www-data") != nullptr ? "www-data" : "nobody";
    const std::string group = user == "www-data" ? "www-data" : "nogroup";
    // The programs are counted where the server's user, and only it, may
    // write; a small server, to see its limits.
    std::filesystem::create_directory(dir + "/state");
    chmod((dir + "/state").c_str(), 0700);
    ASSERT_EQ(chown((dir + "/state").c_str(), getpwnam(user.c_str())->pw_uid, 0), 0);
    write_file(allow_list, std::string(VIEWER_PATH) + "\n" + as_list_lines(viewer_settings(dir)) +
                               "max_viewers=3\nmax_per_address=2\ndisplay_timeout=3\n");
    const std::string modules = "/usr/lib/apache2/modules/";
    const Server server_kind = GetParam();
    conf = dir + "/httpd.conf";
    write_file(conf, "ServerRoot " + dir + "\n" + "ServerName localhost\n" +
                         "Listen 127.0.0.1:80\n"
                         "Listen [::1]:80\n"
                         "PidFile " +
                         dir + "/run/httpd.pid\n" + "DefaultRuntimeDir " + dir + "/run\n" +
                         "ErrorLog " + dir + "/logs/error.log\n" + "LogLevel info\n" +
                         "LoadModule " + server_kind.mpm + "_module " + modules + "mod_" +
                         server_kind.mpm + ".so\n" + "LoadModule authz_core_module " + modules +
                         "mod_authz_core.so\n" + "LoadModule alias_module " + modules +
                         "mod_alias.so\n" + "LoadModule env_module " + modules + "mod_env.so\n" +
                         "LoadModule " + server_kind.cgi_module + "_module " + modules + "mod_" +
                         server_kind.cgi_module + ".so\n" + "User " + user + "\n" + "Group " +
                         group + "\n" +
                         "HostnameLookups Off\n"
                         "ScriptAlias /cgi-bin/ " +
                         dir + "/cgi-bin/\n" +
                         // The same program where the server looks the requester's name up.
                         "ScriptAlias /cgi-lookup/ " + dir + "/cgi-bin/\n" + "<Directory " + dir +
                         "/cgi-bin>\n" +
                         "  Require all granted\n"
                         "  SetEnv WEBSPAWN_ALLOW " +
                         allow_list + "\n" + "  SetEnv " + marker.substr(0, marker.find('=')) +
                         " " + marker.substr(marker.find('=') + 1) + "\n" +
                         "</Directory>\n"
                         "<Location /cgi-lookup/>\n"
                         "  HostnameLookups On\n"
                         "</Location>\n");
  }

  // How many times the server has come up (at start and after each restart).
  int generations() {
    std::string log = read_file(dir + "/logs/error.log");
    int count = 0;
    for (size_t at = 0; (at = log.find("resuming normal operations", at)) != std::string::npos;
         ++at)
      ++count;
    return count;
  }

  void start_server() {
    ASSERT_EQ(run({"apache2", "-f", conf, "-k", "start"}), 0) << "apache2 did not start:\n"
                                                              << read_file(dir + "/logs/error.log");
    ASSERT_TRUE(eventually([&] { return !read_file(dir + "/run/httpd.pid").empty(); }));
    server = static_cast<pid_t>(atol(read_file(dir + "/run/httpd.pid").c_str()));
    ASSERT_TRUE(eventually([&] { return generations() == 1; }))
        << read_file(dir + "/logs/error.log");
  }

  // Restarts or stops the server and waits until it is up again or gone.
  void restart() {
    ASSERT_EQ(run({"apache2", "-f", conf, "-k", "restart"}), 0);
    ASSERT_TRUE(eventually([&] { return generations() == 2; })) << "no restart";
  }
  void stop() {
    ASSERT_EQ(run({"apache2", "-f", conf, "-k", "stop"}), 0);
    int status = 0;
    ASSERT_EQ(waitpid(server, &status, 0), server);
    server = -1;
  }

  // The viewers' main windows on display 0 (the shown ones: dialogs and
  // panels wait unmapped), by their size.
  std::vector<std::string> viewer_sizes() {
    std::vector<std::string> sizes;
    for (Window window : windows_of_class(display, "Quorel")) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        sizes.push_back(std::to_string(attributes.width) + "x" + std::to_string(attributes.height));
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
  }

  // Expects the request to be refused with a message in the error log and
  // no program started.
  void expect_refused(int family, const std::string &path, const std::string &message) {
    SCOPED_TRACE(path);
    const size_t running = processes_with(marker).size();
    Request request(family, path);
    ASSERT_TRUE(request.sent());
    EXPECT_EQ(request.answer(), 500);
    EXPECT_TRUE(eventually([&] {
      return read_file(dir + "/logs/error.log").find(message) != std::string::npos;
    })) << "no \""
        << message << "\" in the error log";
    EXPECT_EQ(processes_with(marker).size(), running) << "a program was started";
  }

  std::string dir, hosts_dir, conf, allow_list, marker;
  pid_t xvfb = -1, server = -1;
  Display *display = nullptr;
};

TEST_P(ApacheEndToEnd, StartsTheViewerOnTheRequestersDisplayAndItOutlivesTheServer) {
  // One request from 127.0.0.1 and one from ::1, served side by side.
  Request from_ipv4(AF_INET, "/cgi-bin/webspawn?quorel+-geometry+400x300");
  Request from_ipv6(AF_INET6, "/cgi-bin/webspawn?quorel+-geometry+300x200");
  ASSERT_TRUE(from_ipv4.sent() && from_ipv6.sent());
  std::string body;
  EXPECT_EQ(from_ipv4.answer(body), 200);
  EXPECT_EQ(body, "");
  EXPECT_EQ(from_ipv6.answer(body), 200);
  EXPECT_EQ(body, "");

  display = XOpenDisplay("127.0.0.1:0");
  ASSERT_NE(display, nullptr);
  const std::vector<std::string> both{"300x200", "400x300"};
  EXPECT_TRUE(eventually([&] { return viewer_sizes() == both; }))
      << "viewers on display 0: " << testing::PrintToString(viewer_sizes());
  ASSERT_EQ(processes_with(marker).size(), 2u);

  const std::string refused = "webspawn: ";
  expect_refused(AF_INET, "/cgi-bin/webspawn?/bin/sh+-c+id",
                 refused + "/bin/sh is not on the allow-list " + allow_list);
  expect_refused(AF_INET, "/cgi-bin/webspawn?quorel+-display+:74",
                 refused + "argument \"-display\" would choose the display");
  // Apache puts a backslash before every shell metacharacter of such
  // arguments; webspawn shows it doubled.
  const std::string escaped_star = GetParam().log_escapes ? "\\\\\\\\*" : "\\\\*";
  expect_refused(AF_INET, "/cgi-bin/webspawn?quorel+-xrm+*display:%20:74",
                 refused + "resource \"" + escaped_star +
                     "display: :74\" would choose the display");
  expect_refused(AF_INET, "/cgi-lookup/webspawn?quorel",
                 refused + "REMOTE_HOST \"unix/evil\" is not a host name or address");

  restart();
  EXPECT_EQ(viewer_sizes(), both) << "a viewer ended with the restart";
  stop();
  EXPECT_EQ(viewer_sizes(), both) << "a viewer ended with the stop";
  // A fatal signal settles the exit status as it is sent: a viewer that the
  // server's signals reached would not end by this SIGKILL.
  for (pid_t viewer : processes_with(marker))
    EXPECT_TRUE(end_adopted(viewer, SIGKILL)) << "viewer " << viewer << " was signalled";
}

// Requests sent at once from one address; the status of each answer.
std::vector<int> flood(int family, const std::string &path, int count) {
  std::vector<std::unique_ptr<Request>> requests;
  for (int i = 0; i < count; ++i)
    requests.push_back(std::make_unique<Request>(family, path));
  std::vector<int> statuses;
  for (auto &request : requests)
    statuses.push_back(request->sent() ? request->answer() : 0);
  std::sort(statuses.begin(), statuses.end());
  return statuses;
}

TEST_P(ApacheEndToEnd, AFloodBeyondTheLimitsIsRefusedWith503) {
  // Two a visitor, three in all.
  EXPECT_EQ(flood(AF_INET, "/cgi-bin/webspawn?quorel", 5),
            (std::vector<int>{200, 200, 503, 503, 503}));
  EXPECT_EQ(flood(AF_INET6, "/cgi-bin/webspawn?quorel", 3), (std::vector<int>{200, 503, 503}));
  EXPECT_EQ(processes_with(marker).size(), 3u);
  display = XOpenDisplay("127.0.0.1:0");
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(eventually([&] { return viewer_sizes().size() == 3; }))
      << "viewers on display 0: " << testing::PrintToString(viewer_sizes());

  Request refused(AF_INET, "/cgi-bin/webspawn?quorel");
  std::string body;
  EXPECT_EQ(refused.answer(body), 503);
  EXPECT_EQ(body, "3 programs are running, as many as this server allows; try again later\n");
  EXPECT_EQ(processes_with(marker).size(), 3u);
}

TEST_P(ApacheEndToEnd, ADisplayThatNeverAnswersFailsTheRequestAndLeavesNoViewer) {
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  xvfb = -1;
  const int silent = silent_display(INADDR_ANY);
  ASSERT_GE(silent, 0) << "cannot listen on port 6000";
  Request request(AF_INET, "/cgi-bin/webspawn?quorel");
  EXPECT_EQ(request.answer(), 500);
  close(silent);
  const std::string message = "webspawn: " + std::string(VIEWER_PATH) +
                              " ended: quorel: no answer from the display 127.0.0.1:0.0 within 3 "
                              "seconds";
  EXPECT_NE(read_file(dir + "/logs/error.log").find(message), std::string::npos)
      << "no \"" << message << "\" in the error log";
  EXPECT_TRUE(processes_with(marker).empty()) << "a viewer was left behind";
}

TEST_P(ApacheEndToEnd, LinesForgedThroughTheVisitorsResourcesArriveEscaped) {
  // The visitor's own X server hands the viewer its resources: a colour
  // whose name breaks into lines the toolkit's warning repeats, and a main
  // window that never shows, so that the request fails with the output.
  display = XOpenDisplay("127.0.0.1:0");
  ASSERT_NE(display, nullptr);
  const std::string forged = "[Thu Jan 01 00:00:00.000000 2026] [core:crit] [pid 1] forged";
  const std::string resources = "Quorel.mappedWhenManaged: False\n"
                                "Quorel*edgeColor: nocolour\\n" +
                                forged + "\\n\\033[2J\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display, False);
  Request request(AF_INET, "/cgi-bin/webspawn?quorel");
  EXPECT_EQ(request.answer(), 500);
  const std::string log = read_file(dir + "/logs/error.log");
  EXPECT_NE(log.find("did not show its window within 6 seconds"), std::string::npos);
  EXPECT_NE(log.find("forged"), std::string::npos) << "the viewer's warning is not in the log";
  EXPECT_EQ(log.find("\n" + forged), std::string::npos) << "a forged line reached the log";
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << "a terminal escape reached the log";
  EXPECT_TRUE(processes_with(marker).empty()) << "a viewer was left behind";
}

TEST_P(ApacheEndToEnd, AReverseNameThatDoesNotResolveBackIsNotUsed) {
  // The server looks 127.0.0.2 up and finds "0", which as a display
  // would be this host's own.
  Request request(AF_INET, "/cgi-lookup/webspawn?quorel", "127.0.0.2");
  ASSERT_TRUE(request.sent());
  EXPECT_EQ(request.answer(), 200);
  std::vector<pid_t> viewers = processes_with(marker);
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_EQ(environment_of(viewers[0], "REMOTE_HOST"), "0") << "the server did not look it up";
  EXPECT_EQ(environment_of(viewers[0], "DISPLAY"), "127.0.0.2:0.0");
}

// The viewer runs as the server's user, who may write the site's files: a
// visitor's Save reaches only the visitor's own directory. A save inside it
// shows that the keys arrived.
TEST_P(ApacheEndToEnd, AVisitorsSaveOutsideItsDirectoryIsRefused) {
  const std::string outside = dir + "/outside.txt";
  write_file(outside, "# the server's\n");
  chmod(outside.c_str(), 0666);
  Request request(AF_INET, "/cgi-bin/webspawn?quorel");
  ASSERT_EQ(request.answer(), 200);
  display = XOpenDisplay("127.0.0.1:0");
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(eventually([&] { return viewer_sizes().size() == 1; }));
  Window viewer = 0;
  for (Window window : windows_of_class(display, "Quorel")) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
      viewer = window;
  }
  ASSERT_NE(viewer, 0u);
  setenv("DISPLAY", "127.0.0.1:0", 1);
  auto save_as = [&](const std::string &name) {
    ASSERT_EQ(
        run({"xdotool", "mousemove", "--sync", "--window", std::to_string(viewer), "200", "150"}),
        0);
    ASSERT_EQ(run({"xdotool", "key", "ctrl+s"}), 0);
    usleep(500000);
    ASSERT_EQ(run({"xdotool", "type", "--delay", "5", name}), 0);
    ASSERT_EQ(run({"xdotool", "key", "Return"}), 0);
  };
  save_as(outside);
  save_as("inside.txt");
  const std::string inside = dir + "/state/files/127.0.0.1/inside.txt";
  EXPECT_TRUE(eventually([&] { return !read_file(inside).empty(); }))
      << "the save inside the visitor's directory did not arrive";
  EXPECT_EQ(read_file(outside), "# the server's\n") << "a visitor wrote outside its directory";
  struct stat status;
  ASSERT_EQ(stat((dir + "/state/files/127.0.0.1").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(CgiModules, ApacheEndToEnd,
                         ::testing::Values(Server{"cgi", "mpm_prefork", true},
                                           Server{"cgid", "mpm_event", false}),
                         [](const ::testing::TestParamInfo<Server> &info) {
                           return std::string(info.param.cgi_module);
                         });

} // namespace
