/*
 * Drives an X11 program under a private Xvfb server for gtest. One server and one shared Display
 * connection live in file-scope state: start_server fills them, usually through the global
 * environment from register_server, and every helper that touches dpy() needs it to have run
 * first. Helpers spawn processes, poll the window tree, grab window pictures through shell
 * pipelines parsed as binary PPM, and drive the pointer and keyboard with xdotool. XKB bell
 * notifications are counted as events are drained. ViewerFixture builds on these: SetUp makes a
 * temporary directory, start launches the program there and sorts its widgets by geometry, and
 * TearDown kills it and removes the directory.
 */
#include "x11_harness.h"

#include "private_xvfb.h"
#include "text.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

namespace x11 {

namespace {

// -1 means no server is running; stop_server only signals a positive pid.
pid_t server_pid = -1;
Display *display_ = nullptr;
// Event type that XKB events arrive with, set by XkbQueryExtension; drain_events compares each
// event's type against it.
int xkb_event_base = 0;
// Bell notifications seen since the last bells_reset.
int bells = 0;

using clock = std::chrono::steady_clock;

// Poll interval used between tries in wait_until.
void pause_briefly() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Reads only what is already queued, so callers XSync first to make sure events the server has
// sent are in the queue; everything except XKB bell notifications is discarded.
void drain_events() {
  while (XPending(display_)) {
    XEvent ev;
    XNextEvent(display_, &ev);
    if (ev.type == xkb_event_base) {
      auto *xkb = reinterpret_cast<XkbAnyEvent *>(&ev);
      if (xkb->xkb_type == XkbBellNotify)
        bells++;
    }
  }
}

// Returning instead of using Xlib's default handler keeps an error from ending the test process.
int ignore_errors(Display *, XErrorEvent *) {
  return 0;
}

} // namespace

// A negative x1 or y1 means the right or bottom edge; the half-open range is clamped to the image,
// so count(c, -5, 0, -1, -1) counts the whole picture.
int image::count(rgb c, int x0, int y0, int x1, int y1) const {
  if (x1 < 0)
    x1 = w;
  if (y1 < 0)
    y1 = h;
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); y++)
    for (int x = std::max(0, x0); x < std::min(w, x1); x++)
      if (at(x, y) == c)
        n++;
  return n;
}

// Columns are returned in ascending x, each one counted as the one-pixel-wide strip x..x+1.
std::vector<int> image::columns_with(rgb c, int min) const {
  std::vector<int> out;
  for (int x = 0; x < w; x++)
    if (count(c, x, 0, x + 1, h) >= min)
      out.push_back(x);
  return out;
}

// The pixels go out as a raw PPM beside the target, and ImageMagick turns that into the PNG and
// then deletes it; data must hold 3 bytes per pixel.
void image::save_png(const std::string &path) const {
  std::string ppm = path + ".ppm";
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  f.write(reinterpret_cast<const char *>(data.data()), data.size());
  f.close();
  sh("convert " + ppm + " " + path + " && rm -f " + ppm);
}

// The ASSERT macros return only from this function, so a failure skips the remaining setup steps.
// DISPLAY is exported so spawned programs and the xdotool and xwd commands reach the same server.
void start_server(const char *screen) {
  std::string name = start_private_xvfb("Xvfb", server_pid, screen);
  ASSERT_FALSE(name.empty()) << "Xvfb did not start";
  setenv("DISPLAY", name.c_str(), 1);
  display_ = XOpenDisplay(name.c_str());
  ASSERT_NE(display_, nullptr);
  // Windows come and go while they are polled (menus, popups); a request on
  // one that has just gone is no failure of the test.
  XSetErrorHandler(ignore_errors);
  int opcode, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(display_, &opcode, &xkb_event_base, &error_base, &major, &minor));
  // The selection is XSynced so bells rung by the first test are already reported.
  XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(display_, False);
}

// waitpid blocks until the server has exited; resetting both fields lets start_server run again.
void stop_server() {
  if (display_)
    XCloseDisplay(display_);
  display_ = nullptr;
  if (server_pid > 0) {
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
  }
  server_pid = -1;
}

namespace {

// gtest calls SetUp before the first test and TearDown after the last; the screen text is copied
// so the caller's pointer need not outlive registration.
class ServerEnvironment : public testing::Environment {
public:
  explicit ServerEnvironment(const char *screen) : screen(screen) {}
  void SetUp() override { start_server(screen.c_str()); }
  void TearDown() override { stop_server(); }

private:
  std::string screen;
};

} // namespace

// gtest takes ownership of the environment.
testing::Environment *register_server(const char *screen) {
  return testing::AddGlobalTestEnvironment(new ServerEnvironment(screen));
}

Display *dpy() {
  return display_;
}

// Returns the command's exit code, or -1 if it did not exit normally. With X11_TEST_TRACE set,
// each command is logged with a millisecond clock taken modulo 1000000, so the stamp wraps every
// 1000 seconds.
int sh(const std::string &command) {
  if (getenv("X11_TEST_TRACE"))
    std::fprintf(
        stderr, "[%ld ms] %s\n",
        (long)std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch())
                .count() %
            1000000,
        command.c_str());
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The parent returns at once. The child's output and error streams go to freshly truncated files
// in dir, and it is killed if the test process dies. A failed chdir exits with 126 and a failed
// exec with 127; execv does not search PATH, so argv[0] must be a path.
process spawn(const std::vector<std::string> &argv, const std::string &dir) {
  process p;
  p.stdout_path = dir + "/stdout.txt";
  p.stderr_path = dir + "/stderr.txt";
  p.pid = fork();
  if (p.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int out = open(p.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(p.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    std::vector<char *> args;
    for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return p;
}

// Reaps without blocking; any waitpid result other than the pid counts as still running. After
// reaping, pid becomes -1 and exit_status holds the code, or -1 for a signal.
bool process::running() {
  if (pid <= 0)
    return false;
  int status;
  if (waitpid(pid, &status, WNOHANG) != pid)
    return true;
  pid = -1;
  exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

// Gives -1 both on timeout and when the process ended by a signal.
int process::wait_exit(std::chrono::milliseconds timeout) {
  wait_until([&] { return !running(); }, timeout);
  return pid > 0 ? -1 : exit_status;
}

// Reaps after SIGKILL so no zombie remains; later calls do nothing.
void process::kill_now() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

std::string process::err() const {
  return read_file(stderr_path);
}

// Empty when the query fails, for instance on a window that is gone.
std::vector<Window> children(Window w) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(display_, w, &root, &parent, &kids, &n)) {
    out.assign(kids, kids + n);
    XFree(kids);
  }
  return out;
}

// Ties keep the earlier window; 0 comes back for an empty list or when every height is 0.
Window tallest(const std::vector<Window> &windows) {
  Window found = 0;
  int most = 0;
  for (Window w : windows) {
    int x, y, wd, ht;
    geometry(w, x, y, wd, ht);
    if (ht > most) {
      most = ht;
      found = w;
    }
  }
  return found;
}

// False when the attributes cannot be read, which is how a destroyed window shows up here.
bool viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

// The predicate runs at least once even with a zero timeout. Because the check comes before the
// deadline test, one last try happens after the deadline passes.
bool wait_until(const std::function<bool()> &pred, std::chrono::milliseconds timeout) {
  auto end = clock::now() + timeout;
  while (true) {
    if (pred())
      return true;
    if (clock::now() > end)
      return false;
    pause_briefly();
  }
}

// Only direct children of the root are searched, with an exact name match, and the window must
// also be viewable; gives 0 on timeout.
Window find_toplevel(const std::string &name, std::chrono::milliseconds timeout) {
  Window found = 0;
  wait_until(
      [&] {
        for (Window w : children(DefaultRootWindow(display_))) {
          char *wm_name = nullptr;
          if (XFetchName(display_, w, &wm_name) && wm_name) {
            bool match = name == wm_name;
            XFree(wm_name);
            if (match && viewable(w)) {
              found = w;
              return true;
            }
          }
        }
        return false;
      },
      timeout);
  return found;
}

// The first viewable override-redirect child of the root counts, whatever program owns it.
Window wait_menu(std::chrono::milliseconds timeout) {
  Window found = 0;
  wait_until(
      [&] {
        for (Window w : children(DefaultRootWindow(display_))) {
          XWindowAttributes a;
          if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable &&
              a.override_redirect) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

// x and y are relative to the parent and the border is excluded; on failure width and height stay
// 0.
void geometry(Window w, int &x, int &y, int &width, int &height) {
  Window root;
  unsigned wd = 0, ht = 0, border, depth;
  XGetGeometry(display_, w, &root, &x, &y, &wd, &ht, &border, &depth);
  width = (int)wd;
  height = (int)ht;
}

void pointer_position(int &x, int &y) {
  Window root, child;
  int wx, wy;
  unsigned mask;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
}

// Root coordinates of w's inner top-left corner.
void root_position(Window w, int &x, int &y) {
  Window child;
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
}

namespace {

// The picture a shell command writes to its output as a binary PPM.
image read_ppm_from(const std::string &command) {
  image img;
  FILE *f = popen(command.c_str(), "r");
  if (!f)
    return img;
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    bytes.append(buf, n);
  pclose(f);
  // Header: "P6", width, height, maximum value, each after blanks or
  // "#" comments, then one blank and the pixels.
  size_t pos = 0;
  // Skips blanks and whole comment lines, then returns the next run of non-blank bytes, empty at
  // end of data.
  auto field = [&]() {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#')
        while (pos < bytes.size() && bytes[pos] != '\n')
          pos++;
      else if (std::isspace((unsigned char)bytes[pos]))
        pos++;
      else
        break;
    }
    size_t start = pos;
    while (pos < bytes.size() && !std::isspace((unsigned char)bytes[pos]))
      pos++;
    return bytes.substr(start, pos - start);
  };
  std::string magic = field();
  img.w = std::atoi(field().c_str());
  img.h = std::atoi(field().c_str());
  int maxval = std::atoi(field().c_str());
  // Exactly one byte after the maximum value is skipped, since pixel data may itself begin with a
  // byte that looks like a blank.
  pos++;
  // Only 8-bit P6 is accepted; any failure gives a 0x0 picture, which callers test through w.
  if (magic != "P6" || maxval != 255 || img.w <= 0 || img.h <= 0) {
    img.w = img.h = 0;
    return img;
  }
  size_t size = 3 * (size_t)img.w * img.h;
  size_t offset = pos;
  // Output shorter than width times height times 3 is rejected rather than read past.
  if (bytes.size() < offset + size) {
    img.w = img.h = 0;
    return img;
  }
  img.data.assign(bytes.begin() + offset, bytes.begin() + offset + size);
  return img;
}

} // namespace

image grab(Window w) {
  char command[256];
  // -nobdrs leaves the window border out of the picture.
  std::snprintf(command, sizeof command, "xwd -silent -nobdrs -id 0x%lx | convert xwd:- ppm:-",
                (unsigned long)w);
  return read_ppm_from(command);
}

image read_picture(const std::string &path) {
  // ImageMagick's policy on Debian refuses PDF; poppler reads it at 72 dpi,
  // one pixel per point.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".pdf") == 0)
    return read_ppm_from("pdftoppm -r 72 -f 1 -l 1 '" + path + "'");
  // -depth 8 makes the maximum value 255, the only one read_ppm_from accepts.
  return read_ppm_from("convert '" + path + "' -depth 8 ppm:-");
}

// On timeout the last grab is saved as a PNG named after the test, with '/' from parameterized
// names replaced, and that picture is still returned, possibly empty.
image wait_for(Window w, const std::function<bool(const image &)> &pred, const char *what,
               std::chrono::milliseconds timeout) {
  image last;
  bool ok = wait_until(
      [&] {
        last = grab(w);
        return last.w > 0 && pred(last);
      },
      timeout);
  if (!ok) {
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = t ? t->name() : "unknown";
    for (char &c : name)
      if (c == '/')
        c = '_';
    std::string path = "/tmp/x11_test_" + name + ".png";
    if (last.w > 0)
      last.save_png(path);
    ADD_FAILURE() << "timed out waiting for: " << what << " (last picture: " << path << ")";
  }
  return last;
}

bool shows_text(const image &img, const std::string &font, const std::string &text) {
  // The text is rendered with the server's own font, black on white, into a pixmap of the default
  // depth, so its pixels compare directly with BlackPixel.
  XFontStruct *fs = XLoadQueryFont(display_, font.c_str());
  if (!fs)
    return false;
  int tw = XTextWidth(fs, text.c_str(), (int)text.size());
  int th = fs->ascent + fs->descent;
  Window root = DefaultRootWindow(display_);
  Pixmap pm = XCreatePixmap(display_, root, tw + 2, th, DefaultDepth(display_, 0));
  GC gc = XCreateGC(display_, pm, 0, nullptr);
  XSetFont(display_, gc, fs->fid);
  XSetForeground(display_, gc, WhitePixel(display_, 0));
  XFillRectangle(display_, pm, gc, 0, 0, tw + 2, th);
  XSetForeground(display_, gc, BlackPixel(display_, 0));
  XDrawString(display_, pm, gc, 0, fs->ascent, text.c_str(), (int)text.size());
  XImage *xi = XGetImage(display_, pm, 0, 0, tw + 2, th, AllPlanes, ZPixmap);
  // Ink mask of the rendered text, row-major, tw + 2 columns wide.
  std::vector<bool> ink((size_t)(tw + 2) * th);
  for (int y = 0; y < th; y++)
    for (int x = 0; x < tw + 2; x++)
      ink[(size_t)y * (tw + 2) + x] = XGetPixel(xi, x, y) == BlackPixel(display_, 0);
  XDestroyImage(xi);
  XFreeGC(display_, gc);
  XFreePixmap(display_, pm);
  XFreeFont(display_, fs);
  // The text's box, one blank column after it included, must match exactly.
  for (int oy = 0; oy + th <= img.h; oy++)
    for (int ox = 0; ox + tw + 2 <= img.w; ox++) {
      bool match = true;
      for (int y = 0; y < th && match; y++)
        for (int x = 0; x < tw + 2 && match; x++)
          match = (img.at(ox + x, oy + y) == black) == ink[(size_t)y * (tw + 2) + x];
      if (match)
        return true;
    }
  return false;
}

// Syncs and drains first so bells the server already sent are not counted afterwards.
void bells_reset() {
  XSync(display_, False);
  drain_events();
  bells = 0;
}

// Each poll syncs and drains, so bells arriving during the wait are counted.
bool wait_bell(std::chrono::milliseconds timeout) {
  return wait_until(
      [] {
        XSync(display_, False);
        drain_events();
        return bells > 0;
      },
      timeout);
}

// Builds the WM_PROTOCOLS client message a window manager would send; with an empty event mask it
// goes to the client that created the window.
void send_wm_delete(Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)XInternAtom(display_, "WM_DELETE_WINDOW", False);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &ev);
  XSync(display_, False);
}

void destroy_window(Window w) {
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

// False when the window has no WM_PROTOCOLS property.
bool has_wm_delete(Window w) {
  Atom *protocols = nullptr;
  int n = 0;
  bool found = false;
  Atom del = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  if (XGetWMProtocols(display_, w, &protocols, &n)) {
    for (int i = 0; i < n; i++)
      found = found || protocols[i] == del;
    XFree(protocols);
  }
  return found;
}

// The trailing XXXXXX is the part mkdtemp replaces.
ViewerFixture::ViewerFixture(std::string program, const std::string &stem)
    : program(std::move(program)), dir_template("/tmp/quorel_" + stem + "_XXXXXX") {}

// mkdtemp rewrites its argument in place, so it gets a writable, null-terminated copy.
void ViewerFixture::SetUp() {
  std::vector<char> tmpl(dir_template.begin(), dir_template.end());
  tmpl.push_back('\0');
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir = tmpl.data();
}

// The process is killed first so it is not writing into the directory while it is removed.
void ViewerFixture::TearDown() {
  proc.kill_now();
  sh("rm -rf " + dir);
}

// Widgets are sorted by geometry: exactly 20 high and wider than 100 is the scrollbar; other
// widgets wider than 100 compete for simple (largest area) and status (lowest y), so one widget
// may fill both; the rest are buttons ordered by x. For example, 400x20 becomes the scrollbar,
// 400x300 at y 30 becomes simple, 400x18 at y 340 becomes status, and 60x20 at x 0 becomes the
// first button.
void ViewerFixture::start(std::vector<std::string> args) {
  args.insert(args.begin(), program);
  proc = spawn(args, dir);
  top = find_toplevel("quorel", std::chrono::seconds(20));
  ASSERT_NE(top, 0u) << "no viewer window; stderr: " << proc.err();
  std::vector<Window> form = children(top);
  // The top window must hold a single form whose children are the widgets.
  ASSERT_EQ(form.size(), 1u);
  widgets = children(form[0]);
  std::vector<std::pair<int, Window>> row;
  int best_area = 0, lowest = -1;
  for (Window w : widgets) {
    int x, y, wd, ht;
    geometry(w, x, y, wd, ht);
    if (ht == 20 && wd > 100) {
      scrollbar = w;
    } else if (wd > 100) {
      if (wd * ht > best_area) {
        best_area = wd * ht;
        simple = w;
      }
      if (y > lowest) {
        lowest = y;
        status = w;
      }
    } else {
      row.push_back({x, w});
    }
  }
  std::sort(row.begin(), row.end());
  buttons.clear();
  for (const auto &b : row)
    buttons.push_back(b.second);
  ASSERT_NE(simple, 0u);
}

// x and y are relative to w's inner corner.
void ViewerFixture::pointer_to(Window w, int x, int y) {
  int rx, ry, px, py;
  root_position(w, rx, ry);
  pointer_position(px, py);
  // xdotool's --sync waits for a motion, which never comes when the pointer
  // is already there.
  if (px == rx + x && py == ry + y)
    return;
  ASSERT_EQ(sh("xdotool mousemove --sync " + std::to_string(rx + x) + " " + std::to_string(ry + y)),
            0);
}

// Presses on the button, keeps holding until the popup appears, then releases over the middle of
// row (counted from 0) among rows of equal height. With h 60, rows 3 and row 1, the pointer goes
// to y 60*3/6 = 30. It then waits for the menu to unmap.
void ViewerFixture::choose(Window button, int row, int rows) {
  pointer_to(button, 10, 8);
  ASSERT_EQ(sh("xdotool mousedown 1"), 0);
  Window menu = wait_menu(std::chrono::seconds(10));
  ASSERT_NE(menu, 0u) << "menu did not pop up";
  int x, y, w, h;
  geometry(menu, x, y, w, h);
  pointer_to(menu, w / 2, h * (2 * row + 1) / (2 * rows));
  ASSERT_EQ(sh("xdotool mouseup 1"), 0);
  ASSERT_TRUE(wait_until([&] { return !viewable(menu); }, std::chrono::seconds(10)));
}

void ViewerFixture::type_in_dialog(const std::string &name) {
  Window input = find_toplevel("input", std::chrono::seconds(10));
  ASSERT_NE(input, 0u) << "dialog did not pop up";
  // The name is put inside single quotes for the shell.
  ASSERT_EQ(sh("xdotool type --delay 5 '" + name + "'"), 0);
  ASSERT_EQ(sh("xdotool key Return"), 0);
  ASSERT_TRUE(wait_until([&] { return !viewable(input); }, std::chrono::seconds(10)));
}

} // namespace x11
