// Tests of the decode helper's confinement run their callers in child processes: as another
// user, on a kernel made to lack what the confinement uses, or killed outright. Each child
// reports in words.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kittest {

// `work` in a child process, which reports its words through a pipe: the child's end decides
// whether the caller lived (a line saying how it ended is added when it did not end with 0).
std::string inChild(const std::function<std::string()>& work);

// A system-call filter that makes each call listed fail with its error in this process and the
// processes it starts, as a kernel that refuses or lacks it would.
bool refuseCalls(const std::vector<std::pair<long, int>>& calls);

// What a test's child makes the kernel lack: Landlock (its calls fail with ENOSYS, as on a
// kernel built without it), user namespaces (unshare fails with EPERM, as where they are not
// allowed), or both.
enum class Lacking { Nothing, Landlock, Namespaces, LandlockAndNamespaces };
bool makeTheKernelLack(Lacking what);
const char* wordsFor(Lacking what);

// A copy of `program`, in a new folder under /tmp that every user may enter, that every user
// may run; empty when it cannot be made. The caller removes the folder.
std::string copyNobodyCanRun(const std::string& program);

// Gives up root for the user nobody, dumpable as a program the user started would be (a change of
// user leaves a process not dumpable); words saying why not, else empty.
std::string becomeNobody();

}  // namespace kittest
