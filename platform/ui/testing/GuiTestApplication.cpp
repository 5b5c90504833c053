// Gives every test of a gui test program one QApplication, made before the first test and
// destroyed after the last. Link this object into the test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class GuiTestApplication : public ::testing::Environment {
  public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[9] = "gui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiTestApplication);

}  // namespace
