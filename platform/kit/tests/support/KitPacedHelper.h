// The paced stand-in for the decode helper (tests/programs/fake_decode_helper.cpp): it decodes
// as kit-decode does and stops once on its way, until the test lets it go on. A test of the
// progress a decode shows looks while the helper waits, so that what it sees does not depend
// on how fast the machine decodes. Needs KIT_FAKE_DECODE_HELPER, the stand-in's path.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kittest {

// The stand-in under the name "paced" in `folder`, with the FIFO it waits on beside it. One
// object serves one decode.
class PacedHelper {
  public:
    explicit PacedHelper(const std::string& folder) : program_(folder + "/paced") {
        std::filesystem::create_symlink(KIT_FAKE_DECODE_HELPER, program_);
        const std::string go = folder + "/paced.go";
        if (::mkfifo(go.c_str(), 0600) == 0) {
            go_ = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
        }
    }
    ~PacedHelper() {
        if (go_ >= 0) {
            ::close(go_);
        }
    }
    PacedHelper(const PacedHelper&) = delete;
    PacedHelper& operator=(const PacedHelper&) = delete;

    // The program to give kitSetDecodeHelper.
    const std::string& program() const { return program_; }
    bool ready() const { return go_ >= 0; }
    // Lets the helper go on past its stop; later calls do nothing.
    void release() {
        if (go_ >= 0 && !released_) {
            released_ = ::write(go_, "g", 1) == 1;
        }
    }

  private:
    std::string program_;
    int go_ = -1;
    bool released_ = false;
};

}  // namespace kittest
