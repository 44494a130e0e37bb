/*
 * Starts the webspawn launcher under chosen conditions and keeps track of the programs it leaves
 * behind. start_launcher forks a child that leads its own process group, optionally overlays /etc,
 * points the standard descriptors at files, applies the requested faults, and then execs the
 * program with a filtered environment carrying a unique marker entry. finish_launcher waits for
 * the launcher and reads its two output files. survivors finds the launcher's programs by scanning
 * /proc environments for that marker. end_adopted and forget can reap those programs only once
 * they are this process's children, which adopt_orphans arranges.
 */
#include "launch.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text.h"

// Read by start_launcher, which copies this process's environment minus the names it replaces.
extern char **environ;

void adopt_orphans() {
  // With this set, orphaned descendants are reparented to this process instead of to init, so
  // waitpid here can reap them.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    throw std::runtime_error(std::string("PR_SET_CHILD_SUBREAPER: ") + strerror(errno));
}

// A seccomp filter that fails every fork with EAGAIN, as an exhausted process
// table would; it binds root as well. Threads (clone with CLONE_VM), which
// the sanitizers' run-time needs, are still let through; clone3, whose flags
// a filter cannot see, claims not to exist so that callers fall back to clone.
static bool refuse_forks() {
#if defined(__x86_64__)
  const unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  const unsigned arch = AUDIT_ARCH_AARCH64;
#else
  // On any other architecture no filter is installed, so a launch asking for refuse_fork exits
  // with 124.
  return false;
#endif
  // SECCOMP_RET_ERRNO carries the errno in its low bits: the call is not run and returns -1 with
  // errno set to EAGAIN.
  const unsigned refuse = SECCOMP_RET_ERRNO | EAGAIN;
  // The walk is as follows. A call made under a foreign architecture is allowed. clone3 gets
  // ENOSYS, and fork and vfork get EAGAIN. Any call other than clone is allowed. A clone is
  // allowed only when CLONE_VM is set in its flags, so pthread_create passes, while a fork done
  // through clone with just SIGCHLD is refused.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_clone3
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
#endif
#ifdef __NR_fork
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
#ifdef __NR_vfork
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // The flags are clone's first argument; its low word on these
      // little-endian machines.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, refuse),
  };
  // The length is the number of instructions, which differs with the #ifdef branches taken.
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // no_new_privs lets an unprivileged process install a filter. The filter stays in force across
  // fork and execve, so it binds webspawn itself.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Puts an overlay over /etc in a mount namespace of this process's own and
// gives it the allow-list contents, or no allow-list at all.
static bool overlay_etc(const std::string &dir, const std::optional<std::string> &contents) {
  const std::string scratch = dir + "/etc-overlay";
  const std::string upper = scratch + "/upper", work = scratch + "/work";
  // The new mount namespace holds the overlay to this process and the programs it starts. Making /
  // private before mounting stops the mounts from propagating back where / is a shared mount.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  // A tmpfs of its own, as overlayfs will not put its upper layer on every
  // file system /tmp may be.
  mkdir(scratch.c_str(), 0700);
  // overlayfs needs upper and work on the same file system, so both are made inside the one tmpfs.
  if (mount("tmpfs", scratch.c_str(), "tmpfs", 0, nullptr) != 0 ||
      mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0)
    return false;
  // Reads fall through to the real /etc; every write lands in upper, leaving the real /etc
  // untouched.
  const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0)
    return false;
  // Without contents the test wants no allow-list. Unlinking on the overlay leaves a whiteout that
  // hides the lower file, and access confirms that it is hidden.
  if (!contents) {
    unlink("/etc/webspawn.allow");
    return access("/etc/webspawn.allow", F_OK) != 0;
  }
  std::ofstream("/etc/webspawn.allow") << *contents;
  // Reading the file back confirms the write went through the overlay.
  return read_file("/etc/webspawn.allow") == *contents;
}

// The launcher's standard descriptors and the extra ones of the setting.
static bool arrange_descriptors(const Launch &launch, const std::string &dir,
                                const Setting &setting) {
  std::string input_path = "/dev/null";
  if (!setting.input.empty()) {
    // A non-empty input is given to the launcher as a regular file in dir rather than a pipe.
    input_path = dir + "/input";
    write_file(input_path, setting.input, 0600);
  }
  // All three are opened before any dup2, so a failed open returns before the standard descriptors
  // change.
  int in = open(input_path.c_str(), O_RDONLY);
  int out = open(launch.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(launch.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
    return false;
  // The originals are closed so that only 0, 1 and 2 refer to these files.
  close(in);
  close(out);
  close(err);
  // Each opened descriptor stays open at the lowest free number, except the last, which is moved
  // to 900. With extra_descriptors 3, two numbers stay in use and the third ends up as 900.
  for (int i = 0; i < setting.extra_descriptors; ++i) {
    int fd = open("/dev/null", O_RDONLY);
    if (fd < 0 || (i == setting.extra_descriptors - 1 && (dup2(fd, 900) < 0 || close(fd) < 0)))
      return false;
  }
  // This runs last, so none of the opens above can refill a descriptor the setting closes; closed
  // {1} starts the launcher with no standard output.
  for (int fd : setting.closed)
    close(fd);
  return true;
}

Launch start_launcher(const std::vector<std::string> &args, const std::string &dir,
                      const Setting &setting) {
  // The serial separates the launches of this process. Its output files and marker differ, and
  // with the pid in the marker, concurrent test processes differ too.
  static int serial = 0;
  Launch launch;
  launch.out_path = dir + "/out." + std::to_string(serial);
  launch.err_path = dir + "/err." + std::to_string(serial);
  launch.marker = "WEBSPAWN_TEST_LAUNCH=" + std::to_string(getpid()) + "." + std::to_string(serial);
  ++serial;

  // These are prefix matches: "DISPLAY=" keeps DISPLAYS, while "WEBSPAWN_" drops every WEBSPAWN_
  // variable.
  const char *const replaced[] = {"DISPLAY=", "REMOTE_HOST=", "REMOTE_ADDR=", "WEBSPAWN_"};
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    bool keep = true;
    for (const char *name : replaced)
      keep = keep && strncmp(*e, name, strlen(name)) != 0;
    if (keep)
      env.push_back(*e);
  }
  // survivors relies on the launcher's programs inheriting this entry.
  env.push_back(launch.marker);
  if (setting.remote_host != nullptr)
    env.push_back(std::string("REMOTE_HOST=") + setting.remote_host);
  if (setting.remote_addr != nullptr)
    env.push_back(std::string("REMOTE_ADDR=") + setting.remote_addr);
  if (!setting.allow_list.empty())
    env.push_back("WEBSPAWN_ALLOW=" + setting.allow_list);
  env.insert(env.end(), setting.env.begin(), setting.env.end());
  // After the test's own settings, which come first and so win.
  if (built_with_address_sanitizer)
    env.push_back("WEBSPAWN_MEMORY_LIMIT=0");

  // argv[0] doubles as the path handed to execve.
  std::vector<char *> argv{const_cast<char *>(setting.program.c_str())};
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers refer into env's strings, which the child's copy of env keeps alive until
  // execve.
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("fork: ") + strerror(errno));
  if (pid == 0) {
    // The child becomes the leader of a group numbered by its own pid, which forget's kill(-pid)
    // reaches.
    setpgid(0, 0);
    // The distinct exit codes tell a setup failure from the launcher's own status: 123 for the
    // namespace, 125 for descriptors, 124 for the filter, and 126 for a failed execve.
    if (setting.private_etc && !overlay_etc(dir, setting.etc_allow))
      _exit(NO_PRIVATE_ETC);
    if (!arrange_descriptors(launch, dir, setting))
      _exit(125);
    if (setting.inherits_child) {
      // This child outlives the execve as a child webspawn did not start itself, and it ends after
      // a second.
      pid_t early = fork();
      if (early == 0) {
        sleep(1);
        _exit(0);
      }
    }
    if (setting.sigchld_blocked) {
      sigset_t chld;
      sigemptyset(&chld);
      sigaddset(&chld, SIGCHLD);
      // A blocked signal mask survives execve, so webspawn starts with SIGCHLD blocked.
      sigprocmask(SIG_BLOCK, &chld, nullptr);
    }
    // The filter is installed after the early fork, which it would otherwise refuse.
    if (setting.refuse_fork && !refuse_forks())
      _exit(124);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  // Both sides set the group, so it exists whichever runs first.
  setpgid(pid, pid);
  launch.pid = pid;
  return launch;
}

void write_file(const std::string &path, const std::string &text, int mode) {
  // Binary mode writes the text byte for byte.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // chmod sets the mode even when the file already existed, where the creation mode would not
  // apply.
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

Result finish_launcher(const Launch &launch) {
  Result result;
  int status = 0;
  pid_t got;
  do
    got = waitpid(launch.pid, &status, 0);
  while (got < 0 && errno == EINTR);
  // status stays -1 when waitpid failed or a signal ended the launcher.
  if (got == launch.pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = read_file(launch.out_path);
  result.err = read_file(launch.err_path);
  return result;
}

// True when the process is alive: not ended, not a zombie waiting to be reaped.
static bool alive(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name may hold ')' or spaces, so the last ')' is used, and the state letter is two
  // characters after it. In "12 (a) b) S", that letter is 'S'. A file that cannot be read yields
  // an empty string and so false.
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' &&
         stat[paren + 2] != 'X';
}

std::vector<pid_t> processes_with(const std::string &entry) {
  std::vector<pid_t> found;
  std::error_code ignored;
  // The error code lets an unreadable /proc yield an empty list rather than throwing.
  for (const auto &process : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // Entries end with a NUL; only a whole entry matches.
    const std::string nul(1, '\0');
    // A NUL is prepended so that the first entry also has one before it. "A=1" matches "\0A=1\0"
    // but not "XA=1" or "A=10".
    if ((nul + read_file(process.path() / "environ")).find(nul + entry + nul) == std::string::npos)
      continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    // A matching process that has ended but is not yet reaped still has an environ, so it is
    // filtered out here.
    if (alive(pid))
      found.push_back(pid);
  }
  return found;
}

std::string environment_of(pid_t pid, const std::string &variable) {
  const std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
  const std::string start = variable + "=";
  for (size_t at = 0; at < env.size();) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos)
      end = env.size();
    // The prefix includes '=', so asking for PATH does not match PATHX=.
    if (env.compare(at, start.size(), start) == 0)
      return env.substr(at + start.size(), end - at - start.size());
    at = end + 1;
  }
  // An absent variable and an empty value both give "".
  return "";
}

// For example, "a\tb\n" from program p gives "webspawn: p ended: a\\tb" and a line end.
std::string ended_line(const std::string &program, const std::string &output) {
  std::string text = output;
  // Only one final line end is dropped; "x\n\n" keeps a "\n" escape.
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  std::string escaped;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\t')
      escaped += "\\t";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\\')
      escaped += "\\\\";
    else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", byte);
      escaped += hex;
    } else
      escaped += c;
  }
  // The cut counts escaped characters, so an escape such as \x1b may be cut through.
  if (escaped.size() > 4096)
    escaped = escaped.substr(0, 4096) + "...";
  // When there is no output, the line ends after "ended" with no colon.
  return "webspawn: " + program + " ended" + (escaped.empty() ? "" : ": " + escaped) + "\n";
}

std::vector<pid_t> survivors(const Launch &launch) {
  std::vector<pid_t> found;
  for (pid_t pid : processes_with(launch.marker))
    if (pid != launch.pid)
      found.push_back(pid);
  return found;
}

bool survivor_running(const Launch &launch) {
  return !survivors(launch).empty();
}

bool end_adopted(pid_t pid, int signo) {
  // This returns false when the process is already gone or kill is refused.
  if (kill(pid, signo) != 0)
    return false;
  int status = 0;
  pid_t got;
  do
    got = waitpid(pid, &status, 0);
  while (got < 0 && errno == EINTR);
  // This is false when the process ended otherwise, for instance by exiting from a handler of its
  // own.
  return got == pid && WIFSIGNALED(status) && WTERMSIG(status) == signo;
}

int end_survivors(const Launch &launch, int signo) {
  int ended = 0;
  for (pid_t pid : survivors(launch)) {
    // The first failure stops the loop, and later survivors are left running.
    if (!end_adopted(pid, signo))
      return -1;
    ++ended;
  }
  return ended;
}

bool no_children() {
  int status = 0;
  // With a live child, WNOHANG returns 0. With a zombie, it reaps that one zombie and returns its
  // pid, which also makes this false.
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

void forget(const Launch &launch) {
  // The default pid of -1 means nothing was started.
  if (launch.pid <= 0)
    return;
  int status = 0;
  // The launcher first: once it is gone its programs are this process's.
  kill(-launch.pid, SIGKILL);
  // The launcher is reaped before survivors is called, so the marker scan no longer finds it.
  while (waitpid(launch.pid, &status, 0) < 0 && errno == EINTR)
    ;
  for (pid_t pid : survivors(launch))
    end_adopted(pid, SIGKILL);
  // Children the launcher had before it became webspawn end on their own.
  while (waitpid(-1, &status, WNOHANG) > 0)
    ;
}

std::vector<std::string> viewer_settings(const std::string &dir) {
  // Each test's state directory lies under its own dir.
  std::vector<std::string> env{"WEBSPAWN_STATE_DIR=" + dir + "/state"};
#if defined(__SANITIZE_ADDRESS__)
  env.push_back("WEBSPAWN_MEMORY_LIMIT=0");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  env.push_back("WEBSPAWN_MEMORY_LIMIT=0");
#endif
#endif
  return env;
}

std::string as_list_lines(const std::vector<std::string> &env) {
  std::string lines;
  for (const std::string &entry : env) {
    const size_t equals = entry.find('=');
    // Each entry has to start with WEBSPAWN_ and hold '='. For example,
    // "WEBSPAWN_DISPLAY_TIMEOUT=2" becomes "display_timeout=2".
    std::string name = entry.substr(strlen("WEBSPAWN_"), equals - strlen("WEBSPAWN_"));
    for (char &c : name)
      c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    lines += name + entry.substr(equals) + "\n";
  }
  return lines;
}

std::string make_temp_dir() {
  char name[] = "/tmp/webspawn-test.XXXXXX";
  // mkdtemp fills in the Xs and creates the directory with mode 0700.
  if (mkdtemp(name) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + strerror(errno));
  return name;
}

void remove_dir(const std::string &dir) {
  std::error_code ignored;
  // Errors are ignored, so an absent or half-removed dir is not an error.
  std::filesystem::remove_all(dir, ignored);
}
