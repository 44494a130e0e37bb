// Runs webspawn the way a web server would, or the way a careless or hostile
// one might, and looks after the programs it leaves behind.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How the launcher is started. The defaults are those of a plain request.
struct Setting {
  const char *remote_host = "client.example.org"; // REMOTE_HOST; null: unset
  const char *remote_addr = nullptr;              // REMOTE_ADDR; null: unset
  std::string allow_list;                         // WEBSPAWN_ALLOW; empty: unset
  std::string program = WEBSPAWN_PATH;            // the webspawn binary (or a copy of it)
  bool refuse_fork = false;                       // every fork of the launcher fails (EAGAIN)
  bool sigchld_blocked = false;                   // started with SIGCHLD in its signal mask
  bool inherits_child = false;          // has a child of its own that ends a second into the wait
  std::vector<int> closed;              // standard descriptors closed at start
  int extra_descriptors = 0;            // further open descriptors, the last one numbered 900
  std::string input;                    // standard input's contents (a file); empty: /dev/null
  bool private_etc = false;             // /etc overlaid in a mount namespace of the launcher's own,
  std::optional<std::string> etc_allow; // with /etc/webspawn.allow holding this, or absent
  std::vector<std::string> env;         // further environment entries ("NAME=value")
};

struct Launch {
  pid_t pid = -1;     // the launcher, also the id of its process group
  std::string marker; // an environment entry that the launcher and its programs carry
  std::string out_path, err_path;
};

struct Result {
  int status = -1; // exit status, or -1 when the launcher did not exit normally
  std::string out, err;
};

// The launcher's exit status when the test could not set up the namespace
// that Setting::private_etc asks for.
constexpr int NO_PRIVATE_ETC = 123;

// Makes this process the reaper of orphans, so that the programs a launcher
// leaves behind become its children.
void adopt_orphans();

// Starts webspawn with args (after argv[0]) in a new process group, with the
// current environment less DISPLAY, REMOTE_HOST, REMOTE_ADDR and every
// WEBSPAWN_ setting, plus what setting asks for. Its output goes to files in dir.
Launch start_launcher(const std::vector<std::string> &args, const std::string &dir,
                      const Setting &setting = Setting());

Result finish_launcher(const Launch &launch);

// The live processes other than the launcher that carry the launch's
// marker: the programs it started (they inherit its environment).
std::vector<pid_t> survivors(const Launch &launch);

// True when a program the launcher started is running.
bool survivor_running(const Launch &launch);

// Ends the launcher's survivors with signo; returns how many it found, each
// of which has to have been ended by that signal (-1 otherwise).
int end_survivors(const Launch &launch, int signo);

// True when this process has no children at all: none alive, none unreaped.
bool no_children();

// Kills whatever is left of the launcher and its programs and reaps it all.
void forget(const Launch &launch);

// The live processes whose environment holds entry (as "NAME=value").
std::vector<pid_t> processes_with(const std::string &entry);

// The value of variable in the live process pid's environment; empty when
// it has none.
std::string environment_of(pid_t pid, const std::string &variable);

// The program's output as webspawn reports an early end in the log: one
// line, "webspawn: <program> ended", then ": " and the output (its last
// line end dropped) with control characters, line ends and backslashes
// escaped, cut after 4096 characters with "...".
std::string ended_line(const std::string &program, const std::string &output);

// Ends the adopted process pid with signo and reaps it; true when signo ended it.
bool end_adopted(pid_t pid, int signo);

// An AddressSanitizer program reserves terabytes of address space, which no
// memory limit admits: in that build the launched programs run without one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool built_with_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool built_with_address_sanitizer = true;
#else
constexpr bool built_with_address_sanitizer = false;
#endif
#else
constexpr bool built_with_address_sanitizer = false;
#endif

// Settings for a launcher that starts the real viewer: counted in dir, and
// without an address-space limit where the viewer is built with the
// sanitizers, which reserve far more address space than they use.
std::vector<std::string> viewer_settings(const std::string &dir);

// The settings as allow-list lines.
std::string as_list_lines(const std::vector<std::string> &env);

std::string make_temp_dir();
void remove_dir(const std::string &dir);
void write_file(const std::string &path, const std::string &text, int mode = 0644);
