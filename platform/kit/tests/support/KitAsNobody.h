// Runs a part of a test as the user nobody, with a copy of a stand-in program that nobody may
// run: the build tree may lie where nobody cannot go (a checkout in /root, or in a folder of
// mode 0700).
#pragma once

#include <functional>
#include <string>

namespace kittest {

// A copy of a program in a new folder under /tmp that every user may enter, that every user
// may run; the folder goes with it.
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

// What `work` says, run in a forked child as the user nobody (its temporary files under /tmp),
// or why it could not run; the child's end by a signal is said as well. For a caller that runs
// as root.
std::string wordsAsNobody(const std::function<std::string()>& work);

}  // namespace kittest
