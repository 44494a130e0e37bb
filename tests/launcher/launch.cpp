#include "launch.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text.h"

extern char **environ;

void adopt_orphans() {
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
  return false;
#endif
  const unsigned refuse = SECCOMP_RET_ERRNO | EAGAIN;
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
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

Launch start_launcher(const std::vector<std::string> &args, const char *host,
                      const std::string &dir, bool refuse_fork) {
  static int serial = 0;
  Launch launch;
  launch.out_path = dir + "/out." + std::to_string(serial);
  launch.err_path = dir + "/err." + std::to_string(serial);
  ++serial;

  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e)
    if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "REMOTE_HOST=", 12) != 0)
      env.push_back(*e);
  if (host != nullptr)
    env.push_back(std::string("REMOTE_HOST=") + host);

  std::vector<char *> argv{const_cast<char *>(WEBSPAWN_PATH)};
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("fork: ") + strerror(errno));
  if (pid == 0) {
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    int out = open(launch.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(launch.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(125);
    close(in);
    close(out);
    close(err);
    if (refuse_fork && !refuse_forks())
      _exit(124);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  // Both sides set the group, so it exists whichever runs first.
  setpgid(pid, pid);
  launch.pid = pid;
  return launch;
}

Result finish_launcher(const Launch &launch) {
  Result result;
  int status = 0;
  pid_t got;
  do
    got = waitpid(launch.pid, &status, 0);
  while (got < 0 && errno == EINTR);
  if (got == launch.pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = read_file(launch.out_path);
  result.err = read_file(launch.err_path);
  return result;
}

bool survivor_running(const Launch &launch) {
  int status = 0;
  return waitpid(-launch.pid, &status, WNOHANG) == 0;
}

int end_survivors(const Launch &launch, int signo) {
  if (kill(-launch.pid, signo) != 0)
    return 0;
  int ended = 0;
  int status = 0;
  pid_t got;
  while ((got = waitpid(-launch.pid, &status, 0)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0 && WIFSIGNALED(status) && WTERMSIG(status) == signo)
      ++ended;
    else if (got > 0)
      return -1;
  return ended;
}

bool no_children() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

void forget(const Launch &launch) {
  if (launch.pid <= 0)
    return;
  kill(-launch.pid, SIGKILL);
  int status = 0;
  while (waitpid(-launch.pid, &status, 0) > 0 || errno == EINTR)
    ;
}

std::string make_temp_dir() {
  char name[] = "/tmp/webspawn-test.XXXXXX";
  if (mkdtemp(name) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + strerror(errno));
  return name;
}

void remove_dir(const std::string &dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
