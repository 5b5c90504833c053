// Stand-ins for the decode helper (tests/programs/fake_decode_helper.cpp says what each does),
// for the tests of the caller's side. The kit's test programs are built with
// KIT_FAKE_DECODE_HELPER, the stand-in's path.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "platform/kit/tests/support/KitTestFiles.h"

namespace kittest {

// Links to the stand-in helper under the names that choose what it does, in a folder of their
// own (in `base`), where the stand-ins also leave what they write. The links lead to `standIn`:
// the built stand-in, or a copy of it where another user may reach it.
class FakeHelpers {
  public:
    explicit FakeHelpers(std::string standIn = KIT_FAKE_DECODE_HELPER,
                         const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : standIn_(std::move(standIn)), dir_(base) {}

    std::string operator()(const std::string& name) const {
        const std::string link = dir_.file(name);
        std::filesystem::create_symlink(standIn_, link);
        return link;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    std::string standIn_;
    TempDir dir_;
};

}  // namespace kittest
