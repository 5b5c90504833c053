// Closing while a scanner's backend hangs: the window waits a bounded time, says so on
// standard error and goes; the worker left behind touches nothing of the window's, and the
// source closes when the worker ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "demo/ui/acquire/ImageAcquisition.h"
#include "demo/ui/tests/support/DemoTestApp.h"

namespace {

using namespace std::chrono_literals;

// What the test and the source share: the source entered acquire, may leave it, has left it,
// and has been destroyed.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool left = false;
    bool destroyed = false;

    void set(bool Gate::*flag) {
        std::lock_guard<std::mutex> lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
    bool waitFor(bool Gate::*flag, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return this->*flag; });
    }
};

// A backend that, like one stuck in sane_cancel, does not return when asked to stop: it
// returns only once the gate is released, handing over one picture on its way out. With
// `obedient` it returns as soon as `stop` is set.
class HangingSource : public AcquireSource {
  public:
    HangingSource(std::shared_ptr<Gate> gate, bool obedient)
        : gate_(std::move(gate)), obedient_(obedient) {}
    ~HangingSource() override { gate_->set(&Gate::destroyed); }

    bool available() const override { return true; }
    std::vector<SaneDevice> devices() const override { return {{"hang:0", "Test", "Hanging"}}; }
    AcquireOutcome acquire(const std::string&, const std::vector<SaneOptionValue>&,
                           const std::function<void(AcquiredFrame&&)>& onPicture,
                           const std::atomic<bool>& stop) const override {
        gate_->set(&Gate::entered);
        {
            std::unique_lock<std::mutex> lock(gate_->mutex);
            while (!gate_->released && !(obedient_ && stop.load()))
                gate_->changed.wait_for(lock, 10ms);
        }
        onPicture(AcquiredFrame{2, 2, 1, std::vector<uint8_t>(4, 7)});
        gate_->set(&Gate::left);
        return {1, "the backend failed"};
    }

  private:
    std::shared_ptr<Gate> gate_;
    bool obedient_;
};

struct Closing {
    std::string said;   // standard error while the acquisition was destroyed
    bool waitedOut;     // the destructor returned only after the watchdog released the source
};

// Starts an acquisition from a hanging source, then destroys it. A watchdog releases the
// source after 20 s, so that a destructor that waits for ever ends the test as a failure
// rather than a hang.
Closing closeWhileAcquiring(const std::shared_ptr<Gate>& gate, bool obedient, int& accepted) {
    QWidget window;
    auto acquisition = std::make_unique<ImageAcquisition>(
        &window, [&accepted](AcquiredFrame&&) { ++accepted; },
        std::make_unique<HangingSource>(gate, obedient));
    acquisition->OnFileAcquire();
    EXPECT_TRUE(gate->waitFor(&Gate::entered, 10s));

    std::atomic<bool> returned{false};
    std::atomic<bool> waitedOut{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 2000 && !returned; ++i)
            std::this_thread::sleep_for(10ms);
        if (!returned) {
            waitedOut = true;
            gate->set(&Gate::released);
        }
    });
    ::testing::internal::CaptureStderr();
    acquisition.reset();
    returned = true;
    Closing closing{::testing::internal::GetCapturedStderr(), waitedOut};
    watchdog.join();
    return closing;
}

TEST(AcquisitionStop, AHangingBackendDoesNotHoldTheWindowsClose) {
    auto gate = std::make_shared<Gate>();
    int accepted = 0;
    const Closing closing = closeWhileAcquiring(gate, false, accepted);
    EXPECT_FALSE(closing.waitedOut) << "the close waited until the backend returned";
    EXPECT_THAT(closing.said, ::testing::HasSubstr("did not stop within 3 s"));
    EXPECT_FALSE(gate->destroyed) << "the source is kept while the worker is inside it";

    // The backend returns at last: its picture and its failure go nowhere, and the source
    // closes with the worker's end.
    gate->set(&Gate::released);
    ASSERT_TRUE(gate->waitFor(&Gate::left, 10s));
    EXPECT_TRUE(gate->waitFor(&Gate::destroyed, 10s));
    pumpEvents(50);
    EXPECT_EQ(accepted, 0);
}

TEST(AcquisitionStop, ABackendThatStopsIsJoinedWithoutAWord) {
    auto gate = std::make_shared<Gate>();
    int accepted = 0;
    const Closing closing = closeWhileAcquiring(gate, true, accepted);
    EXPECT_FALSE(closing.waitedOut);
    EXPECT_EQ(closing.said, "");
    EXPECT_TRUE(gate->left);
    EXPECT_TRUE(gate->destroyed) << "the close closes the source";
    pumpEvents(50);
    EXPECT_EQ(accepted, 0) << "nothing reaches a closed window";
}

}  // namespace
