// Drives the real viewer in a private Xvfb: starts the server and the
// program, finds their windows, sends input with xdotool, takes screenshots
// with xwd and ImageMagick, and waits for what a user would see.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Kept free of the X headers, whose macros (None, Bool, Status) clash with
// GoogleTest's names.
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace x11 {

struct rgb {
  uint8_t r, g, b;
  bool operator==(const rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// The drawing's colours under the fallback resources.
constexpr rgb white{255, 255, 255}, black{0, 0, 0}, blue{0, 0, 255}, red{255, 0, 0},
    orange{255, 165, 0}, seagreen2{78, 238, 148};

struct image {
  int w = 0, h = 0;
  std::vector<uint8_t> data;
  rgb at(int x, int y) const {
    size_t i = 3 * ((size_t)y * w + x);
    return {data[i], data[i + 1], data[i + 2]};
  }
  int count(rgb c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
  // Columns that hold at least `min` pixels of colour c.
  std::vector<int> columns_with(rgb c, int min) const;
  void save_png(const std::string &path) const;
};

// A private Xvfb for this test process, on a display number it picks itself.
// Sets DISPLAY for this process and every program it starts.
// A screen larger than the default lets a test show a 1920x1080 drawing
// area whole.
void start_server(const char *screen = "1024x768x24");
void stop_server();
Display *dpy();
// The same server around all of a test binary's tests: one call at namespace
// scope, whose value only makes it run before main.
testing::Environment *register_server(const char *screen = "1024x768x24");

// Runs a command line through the shell (xdotool and friends); returns its
// exit status.
int sh(const std::string &command);

struct process {
  pid_t pid = -1;
  int exit_status = -1;
  std::string stdout_path, stderr_path;
  bool running();
  // Waits for the process to end; returns its exit status, or -1 on timeout
  // or when it was ended by a signal.
  int wait_exit(std::chrono::milliseconds timeout);
  void kill_now();
  std::string err() const;
};
process spawn(const std::vector<std::string> &argv, const std::string &dir);

// Top-level windows.
Window find_toplevel(const std::string &name, std::chrono::milliseconds timeout);
bool viewable(Window w);
// The mapped override-redirect window (a popped-up menu), or 0.
Window wait_menu(std::chrono::milliseconds timeout);
void geometry(Window w, int &x, int &y, int &width, int &height);
void pointer_position(int &x, int &y);
// Window position on the screen.
void root_position(Window w, int &x, int &y);
std::vector<Window> children(Window w);
// The tallest of some windows (of a panel's form, its text), or 0.
Window tallest(const std::vector<Window> &windows);

image grab(Window w);
// A picture file (PNG and whatever else ImageMagick reads; of a PDF the
// first page at one pixel per point), or an empty image when it cannot be
// read.
image read_picture(const std::string &path);
// Takes screenshots of w until pred holds; the last one is returned. Fails
// the calling test (and keeps the picture for a look) on timeout.
image wait_for(Window w, const std::function<bool(const image &)> &pred, const char *what,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
bool wait_until(const std::function<bool()> &pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Whether `img` (a label's screenshot) shows `text` drawn in black with the
// X font `font`, at any position: the test draws the text itself with the
// same server font and looks for exactly its pixels.
bool shows_text(const image &img, const std::string &font, const std::string &text);

// Bells rung on the server since the last call of bells_reset.
void bells_reset();
bool wait_bell(std::chrono::milliseconds timeout = std::chrono::seconds(10));

void send_wm_delete(Window w);
// Destroys a window from this (another) client, as no window manager would.
void destroy_window(Window w);
bool has_wm_delete(Window w);

// A test of the viewer as a program: a temporary directory for its files
// (removed after the test, with the program ended), its main window and the
// children of the main window's form found by their shapes.
class ViewerFixture : public testing::Test {
protected:
  // program: the viewer to start, which the test binary's build knows (the
  // harness also serves a binary that starts an installed viewer); stem:
  // part of the temporary directory's name, which tells whose leftovers a
  // directory is.
  ViewerFixture(std::string program, const std::string &stem);
  void SetUp() override;
  void TearDown() override;

  // Starts the program with args in dir and finds the windows below.
  void start(std::vector<std::string> args = {});
  // Moves the pointer to (x, y) in w.
  void pointer_to(Window w, int x, int y);
  // Chooses entry `row` (from 0) of the menu behind a menu button.
  void choose(Window button, int row, int rows);
  // Answers the file-name dialog that the keys just sent popped up with a
  // name and Return, and waits for it to go.
  void type_in_dialog(const std::string &name);

  std::string program, dir;
  process proc;
  Window top = 0;
  // The form's children: the drawing area (the largest), the scrollbar (20
  // pixels thick), the status line (the lowest of the other wide ones) and
  // the buttons (the narrow ones), left to right.
  std::vector<Window> widgets;
  Window simple = 0, scrollbar = 0, status = 0;
  std::vector<Window> buttons;

private:
  std::string dir_template;
};

} // namespace x11
