// The Debian package unpacked into a scratch root (the fixture test
// install.package makes it): every file in its Debian place, the package's
// dependencies, the manual pages and the desktop entry as their own tools
// judge them, and the installed viewer started with the installed
// app-defaults file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fallbacks.h"
#include "text.h"
#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

const std::string work = PACKAGE_WORK;
const std::string root = work + "/root";
const std::string deb = work + "/quorel.deb";

// Runs a command line; returns its exit status and, in `out`, what it wrote
// to standard output and standard error together.
int run(const std::string &command, std::string &out) {
  // One file per test process: ctest runs several of them at once.
  std::string log = work + "/output_" + std::to_string(getpid()) + ".txt";
  int status = sh(command + " >" + log + " 2>&1");
  out = read_file(log);
  unlink(log.c_str());
  return status;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct placed_file {
  const char *path; // below the root
  bool executable;
};

const placed_file debian_places[] = {
    {"/usr/bin/quorel", true},
    {"/usr/bin/webspawn", true},
    {"/usr/bin/quorel-render", true},
    {"/etc/X11/app-defaults/Quorel", false},
    {"/usr/share/man/man1/quorel.1.gz", false},
    {"/usr/share/man/man1/webspawn.1.gz", false},
    {"/usr/share/man/man1/quorel-render.1.gz", false},
    {"/usr/share/applications/quorel.desktop", false},
    {"/usr/share/icons/hicolor/scalable/apps/quorel.svg", false},
};

TEST(Package, PutsEveryFileInItsDebianPlace) {
  for (const placed_file &f : debian_places) {
    struct stat st;
    std::string path = root + f.path;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << "missing: " << f.path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f.path;
    EXPECT_EQ((st.st_mode & 0111) != 0, f.executable)
        << f.path << " mode " << std::oct << st.st_mode;
  }
}

TEST(Package, PutsNothingUnderUsrLocalOrOutsideUsrAndEtc) {
  std::string listing;
  ASSERT_EQ(run("cd " + root + " && find . -type f", listing), 0) << listing;
  for (const std::string &file : lines_of(listing)) {
    bool usr = file.rfind("./usr/", 0) == 0 && file.rfind("./usr/local/", 0) != 0;
    EXPECT_TRUE(usr || file.rfind("./etc/", 0) == 0) << file;
  }
}

// libxmu6 comes with libxaw7, which needs it; the viewer calls no Xmu
// function of its own.
TEST(Package, NamesTheLibrariesAndBitmapsTheViewerNeedsAtRunTime) {
  std::string depends;
  ASSERT_EQ(run("dpkg-deb -f " + deb + " Depends", depends), 0) << depends;
  for (const char *package : {"libc6", "libstdc++6", "libx11-6", "libxt6", "libxaw7", "xbitmaps"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " not in: " << depends;

  std::string description;
  ASSERT_EQ(run("dpkg-deb -f " + deb + " Description", description), 0);
  std::vector<std::string> lines = lines_of(description);
  ASSERT_GT(lines.size(), 3u) << description;
  EXPECT_EQ(lines[0], "teaching viewer for Fortune's sweep-line Voronoi algorithm");
  for (const std::string &line : lines)
    EXPECT_LE(line.size(), 80u) << line;

  std::string section, maintainer;
  ASSERT_EQ(run("dpkg-deb -f " + deb + " Section", section), 0);
  EXPECT_EQ(section, "x11\n");
  ASSERT_EQ(run("dpkg-deb -f " + deb + " Maintainer", maintainer), 0);
  EXPECT_NE(maintainer.find('@'), std::string::npos) << maintainer;
}

TEST(Package, KeepsASiteEditedAppDefaultsFileOnUpgrade) {
  std::string conffiles;
  ASSERT_EQ(run("dpkg-deb -I " + deb + " conffiles", conffiles), 0) << conffiles;
  EXPECT_EQ(conffiles, "/etc/X11/app-defaults/Quorel\n");
}

TEST(AppDefaults, HoldExactlyTheFallbackLinesInOrder) {
  std::vector<std::string> resources;
  for (const std::string &line : lines_of(read_file(root + "/etc/X11/app-defaults/Quorel")))
    if (line.empty() || line[0] != '!')
      resources.push_back(line);
  ASSERT_EQ(resources.size(), size_t(fallbacks_count));
  for (int i = 0; i < fallbacks_count; ++i)
    EXPECT_EQ(resources[i], fallbacks[i]) << "line " << i + 1;
}

TEST(ManualPages, RenderWithoutWarnings) {
  for (const char *page : {"quorel.1.gz", "webspawn.1.gz", "quorel-render.1.gz"}) {
    std::string path = root + "/usr/share/man/man1/" + page, out;
    EXPECT_EQ(run("zcat " + path + " | groff -ww -z -man", out), 0) << page;
    EXPECT_EQ(out, "") << page;
    // Only the warnings reach `out`: the page itself goes to /dev/null.
    EXPECT_EQ(run("(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + path + " >/dev/null)", out), 0)
        << page;
    EXPECT_EQ(out, "") << page;
  }
}

// A binding or a colour added to the fallbacks must reach the manual page
// too: every action the fallback translations bind and every colour
// resource.
TEST(ManualPages, QuorelNamesEveryBoundActionAndColourResource) {
  std::string page;
  ASSERT_EQ(run("LC_ALL=C MANWIDTH=1000 man -l " + root + "/usr/share/man/man1/quorel.1.gz", page),
            0);
  for (int i = 0; i < fallbacks_count; ++i) {
    std::string line = fallbacks[i];
    if (line.find("Color:") != std::string::npos) {
      std::string name = line.substr(1, line.find(':') - 1);
      EXPECT_NE(page.find(name), std::string::npos)
          << "describe the resource " << name << " in viewer/quorel.1";
    }
    for (size_t at = line.find("do-"); at != std::string::npos; at = line.find("do-", at + 1)) {
      std::string action = line.substr(at, line.find('(', at) - at);
      EXPECT_NE(page.find(action + "("), std::string::npos)
          << "describe the action " << action << "() in viewer/quorel.1";
    }
  }
}

TEST(DesktopEntry, PassesDesktopFileValidate) {
  std::string out;
  EXPECT_EQ(run("desktop-file-validate " + root + "/usr/share/applications/quorel.desktop", out),
            0);
  EXPECT_EQ(out, "");
}

// The installed viewer in a private Xvfb, its resources taken only from the
// folders these tests name: the toolkit's app-defaults search path, and an
// empty home and user resource folder so that nothing of the machine's user
// leaks in.
class InstalledViewer : public testing::Test {
protected:
  std::string dir;
  process proc;

  void SetUp() override {
    char tmpl[] = "/tmp/quorel_install_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(sh("mkdir -p " + dir + "/home " + dir + "/app-defaults"), 0);
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XAPPLRESDIR", (dir + "/home/").c_str(), 1);
    setenv("XUSERFILESEARCHPATH", (dir + "/home/%N").c_str(), 1);
    setenv("XENVIRONMENT", "/dev/null", 1);
    start_server();
  }

  void TearDown() override {
    proc.kill_now();
    stop_server();
    sh("rm -rf " + dir);
  }

  // Starts the installed viewer with the toolkit looking for app-defaults
  // files only in `folder`; returns its main window's picture once the
  // drawing area and the scrollbar are drawn.
  image start_with_app_defaults_in(const std::string &folder) {
    setenv("XFILESEARCHPATH", (folder + "/%N%S").c_str(), 1);
    proc = spawn({root + "/usr/bin/quorel"}, dir);
    Window top = find_toplevel("quorel", 20s);
    EXPECT_NE(top, 0u) << "no viewer window; stderr: " << proc.err();
    if (top == 0)
      return {};
    image last = wait_for(
        top, [](const image &img) { return img.count(white) > 550 * 400 * 9 / 10; },
        "the empty drawing area");
    // The buttons and the status line may still be drawing: two grabs alike.
    return wait_for(
        top,
        [&last](const image &img) {
          const bool settled = img.w == last.w && img.h == last.h && img.data == last.data;
          last = img;
          return settled;
        },
        "a settled picture");
  }

  void stop_viewer() { proc.kill_now(); }
};

TEST_F(InstalledViewer, LooksTheSameWithTheInstalledFileAsWithItsBuiltInList) {
  image built_in = start_with_app_defaults_in(dir + "/app-defaults"); // an empty folder
  ASSERT_GT(built_in.w, 0);
  EXPECT_EQ(proc.err(), "");
  stop_viewer();

  image installed = start_with_app_defaults_in(root + "/etc/X11/app-defaults");
  ASSERT_GT(installed.w, 0);
  EXPECT_EQ(proc.err(), "") << "the installed file gave the toolkit trouble";
  EXPECT_EQ(installed.w, built_in.w);
  EXPECT_EQ(installed.h, built_in.h);
  EXPECT_TRUE(installed.data == built_in.data) << "the pictures differ";
}

TEST_F(InstalledViewer, TakesAnEditedColourFromTheAppDefaultsFile) {
  constexpr rgb yellow{255, 255, 0};
  std::string text = read_file(root + "/etc/X11/app-defaults/Quorel");
  const std::string from = "*scrollbar.background: CadetBlue2\n";
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "*scrollbar.background: Yellow\n");
  std::ofstream(dir + "/app-defaults/Quorel") << text;

  image shot = start_with_app_defaults_in(dir + "/app-defaults");
  ASSERT_GT(shot.w, 0);
  // The scrollbar: 20 pixels high across the window, less its thumb.
  EXPECT_GT(shot.count(yellow), 20 * 500) << "no yellow scrollbar";
}

} // namespace
