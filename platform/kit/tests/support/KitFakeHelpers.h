// Stand-ins for the decode helper (tests/programs/fake_decode_helper.cpp says what each does),
// for the tests of the caller's side. The kit's test programs are built with
// KIT_FAKE_DECODE_HELPER, the stand-in's path.
#pragma once

#include <filesystem>
#include <string>

#include "platform/kit/tests/support/KitTestFiles.h"

namespace kittest {

// Links to the stand-in helper under the names that choose what it does, in a folder of their
// own, where the stand-ins also leave what they write.
class FakeHelpers {
  public:
    std::string operator()(const std::string& name) const {
        const std::string link = dir_.file(name);
        std::filesystem::create_symlink(KIT_FAKE_DECODE_HELPER, link);
        return link;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
};

}  // namespace kittest
