// Helper programs that do risky work in a process of their own: where the program lies, how it
// is started (without a shell, in a process group of its own) and how it is ended with
// everything it started.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "platform/files/ForkSafeMutex.h"

// `built` when that file is executable (the helper this build made), else the program `name`
// beside the running program.
std::string helperProgramPath(const char* built, const std::string& name);

// The helper a caller runs: the one set (a program's tests set stand-ins), else
// helperProgramPath(built, name).
class HelperProgramChoice {
  public:
    HelperProgramChoice(const char* built, std::string name)
        : built_(built), name_(std::move(name)) {}
    // An empty path goes back to the default.
    void set(const std::string& path);
    std::string path();

  private:
    ForkSafeMutex lock_;
    std::string chosen_;  // guarded by lock_
    const char* built_;
    std::string name_;
};

// Every signal unblocked and at its default action, in a session of its own, without a
// controlling terminal, whose process group is its own as well (so that killing the group
// takes anything the helper started).
void describeHelperProcess(posix_spawnattr_t& attributes);

// Kills every process below `root` that is still running: its children, and theirs as they
// come to it. Meant for a root that reaps its descendants (PR_SET_CHILD_SUBREAPER): a process
// that left its session and group (setsid) is still found there, as is one whose parent died,
// which the kernel hands to the root. Repeats until a look through /proc finds no child of
// `root` still running, or a second has passed (a process killed while it waits on a device
// may take that long to go). A process is signalled through a descriptor of its own, so that
// a number that passed to another process meanwhile is never signalled. With `reap` (`root` is
// the calling process), the children that ended are reaped. Makes only system calls, with no
// memory taken: a signal handler may call it.
void killDescendants(pid_t root, bool reap);

// Kills the helper's process group, and the helper itself, which may have left the group: a
// helper that joined another group would otherwise live on while the caller waits for it. The
// helper is stopped first (waited for, at most a second) and everything below it killed
// (killDescendants), so that nothing it started outlives it in a session of its own. Until it is reaped its number is not given
// to another process. The helper's wait status, and in `usage` what it used.
int killAndReapHelper(pid_t pid, rusage& usage);

// True once the helper has ended. Its process group is then killed (anything it started goes)
// and only after that is the helper reaped: until then its number is not given to another
// process, so the kill cannot reach a group that took the number over. Its wait status in
// `status`, or -1 when it was reaped elsewhere (a process that ignores SIGCHLD has its children
// reaped by the kernel); in `usage` what it used.
bool reapEndedHelper(pid_t pid, int& status, rusage& usage);
