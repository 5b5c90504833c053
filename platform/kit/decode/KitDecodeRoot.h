// A namespace of the helper's own: a new user namespace gives the helper a count of its own
// processes and threads, which RLIMIT_NPROC then bounds (root first becomes nobody: the kernel
// never holds root's own user to that bound). With it, where Landlock does not confine reading,
// a mount namespace whose file system holds only the places decoding reads, each bound read-only
// from the real one: what is not there cannot be opened, the user's files, /dev (the terminals),
// /proc of every other process. (Where Landlock confines reading, the helper goes without: a
// mount namespace costs milliseconds at every start.)
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class KitRootOutcome {
    Entered,     // the helper now runs in the namespace of its own
    NotOffered,  // the kernel makes no user namespace for this process: nothing changed
    Failed,      // made but not finished (errno): the helper must not go on
};

// Moves the calling process, which must have one thread, into a new user namespace and, when
// `ownRoot`, a mount namespace (its user and group then mapped to themselves) whose root is a small
// read-only tmpfs holding `places` (folders and files, by their real paths, the process's own
// entries under /proc/self where it looks for them; symbolic links among them are made again as
// links) bound read-only, and nothing else. A place that does not exist, or cannot be bound, is
// left out.
KitRootOutcome kitEnterNamespaceOfItsOwn(const std::vector<std::string>& places, bool ownRoot);

// Root gives up its user and groups for nobody's (65534), and every capability with them: what
// is root's alone (its files, its processes) is then out of reach, and the kernel's bound on a
// user's processes, which root is exempt from wherever it runs, holds. The process is not
// dumpable, whatever the system's setting for programs that change user: the other processes of
// nobody cannot reach root's file through its descriptors. False, with errno, when it cannot.
bool kitBecomeNobody();

// The helper's argument that has it try, and only try, whether the kernel makes it a user
// namespace and a mount namespace (as nobody when it runs as root, as a helper would): exit
// status 0 when it does, 1 when not.
inline constexpr const char* kKitTryNamespacesArgument = "--try-namespaces";
[[noreturn]] void kitTryNamespaces();

// Whether the kernel makes a user namespace and a mount namespace for a helper: `helper` started
// with kKitTryNamespacesArgument, the same way as for a decode (the helper's environment,
// KitHelperEnvironment), so that the caller itself, which may have many threads, never forks
// (only what is safe between fork and exec runs there).
// Nothing where the helper cannot be run or ends otherwise.
std::optional<bool> kitNamespacesOffered(const std::string& helper);
