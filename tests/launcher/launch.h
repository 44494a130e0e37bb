// Runs webspawn the way a web server would and looks after the programs it
// leaves behind.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct Launch {
  pid_t pid = -1; // the launcher, also the id of its process group
  std::string out_path, err_path;
};

struct Result {
  int status = -1; // exit status, or -1 when the launcher did not exit normally
  std::string out, err;
};

// Makes this process the reaper of orphans, so that the programs a launcher
// leaves behind become its children.
void adopt_orphans();

// Starts webspawn with args (after argv[0]) in a new process group, with the
// current environment less DISPLAY and REMOTE_HOST, plus REMOTE_HOST=host
// unless host is null. Its output goes to files in dir. With refuse_fork every
// fork of the launcher fails with EAGAIN.
Launch start_launcher(const std::vector<std::string> &args, const char *host,
                      const std::string &dir, bool refuse_fork = false);

Result finish_launcher(const Launch &launch);

// True when an adopted program of the launcher's process group is running.
bool survivor_running(const Launch &launch);

// Ends the launcher's survivors with signo; returns how many it found, each
// of which has to have been ended by that signal.
int end_survivors(const Launch &launch, int signo);

// True when this process has no children at all: none alive, none unreaped.
bool no_children();

// Kills whatever is left of the launcher's process group and reaps it all,
// the launcher included.
void forget(const Launch &launch);

std::string make_temp_dir();
void remove_dir(const std::string &dir);
