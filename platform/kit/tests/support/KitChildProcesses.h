// Tests of the decode helper's confinement and limits run their callers in child processes: as
// another user, on a kernel made to lack what the confinement uses, or killed outright. Each
// child reports in words.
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

// A copy of a program in a new folder under /tmp that every user may enter, that every user
// may run (the build tree may lie where nobody cannot go: a checkout in /root, or in a folder of
// mode 0700); the folder goes with it.
class CopyNobodyCanRun {
  public:
    explicit CopyNobodyCanRun(const std::string& program);
    ~CopyNobodyCanRun();
    CopyNobodyCanRun(const CopyNobodyCanRun&) = delete;
    CopyNobodyCanRun& operator=(const CopyNobodyCanRun&) = delete;

    // Empty when the copy could not be made.
    const std::string& path() const { return path_; }

  private:
    std::string folder_;
    std::string path_;
};

// Gives up root for the user nobody, dumpable as a program the user started would be (a change of
// user leaves a process not dumpable); words saying why not, else empty.
std::string becomeNobody();

// What `work` says, run in a child (inChild) that became nobody (its temporary files under
// /tmp), or why it could not become nobody. For a caller that runs as root.
std::string wordsAsNobody(const std::function<std::string()>& work);

}  // namespace kittest
