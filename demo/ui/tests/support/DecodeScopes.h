// What tests of opens set up around demo's decodes: the decode limits and helper of one test,
// and message boxes answered after a look at what is behind them.
#pragma once

#include <functional>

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
