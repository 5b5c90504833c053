// What tests of opens set up around demo's decodes: the decode limits and helper of one test,
// decoded pictures held where demo takes them in, and message boxes answered after a look at
// what is behind them.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "demo/ui/document/PictureDecode.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/ui/ScriptedDialogs.h"

// The decode limits and helper of one test; the defaults come back when it ends.
class DecodeLimitsFor {
  public:
    explicit DecodeLimitsFor(const KitDecodeLimits& limits) : before_(kitDecodeLimits()) {
        kitSetDecodeLimits(limits);
    }
    ~DecodeLimitsFor() {
        kitSetDecodeLimits(before_);
        kitSetDecodeHelper("");
    }
    DecodeLimitsFor(const DecodeLimitsFor&) = delete;
    DecodeLimitsFor& operator=(const DecodeLimitsFor&) = delete;

  private:
    KitDecodeLimits before_;
};

// Holds every decoded picture on the worker, where demo takes it in, until released, or for
// `most` at the longest so that a program that waits for it still ends; with `untilStopped`,
// a picture whose open is stopped is let go at once.
class TakeInHold {
  public:
    explicit TakeInHold(std::chrono::milliseconds most, bool untilStopped = false) {
        setPictureDecodedObserver([this, most, untilStopped](const KitImage& image) {
            ++reached_;
            const auto until = std::chrono::steady_clock::now() + most;
            while (!released_ && !(untilStopped && image.GetEscape() > 0) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            endedHeld_ = !released_;
        });
    }
    ~TakeInHold() { setPictureDecodedObserver({}); }
    TakeInHold(const TakeInHold&) = delete;
    TakeInHold& operator=(const TakeInHold&) = delete;
    // The pictures held so far.
    int reached() const { return reached_; }
    // A hold ended without being released: something waited for it, or its open was stopped.
    bool endedHeld() const { return endedHeld_; }
    void release() { released_ = true; }

  private:
    std::atomic<int> reached_{0};
    std::atomic<bool> released_{false};
    std::atomic<bool> endedHeld_{false};
};

// Answers message boxes as ScriptedDialogs does, after `look` has seen what is behind each one.
class LookingDialogs : public ScriptedDialogs {
  public:
    std::function<void(const MessageRequest&)> look;
    DialogAnswer answerMessage(QWidget* parent, const MessageRequest& request) override {
        if (look)
            look(request);
        return ScriptedDialogs::answerMessage(parent, request);
    }
};
