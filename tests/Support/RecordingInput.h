#pragma once

#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/TypeOutcome.h"
#include "Text/Text.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// The click and type callbacks of the accessibility tools as recording fakes. Every call is recorded
// and answers a scripted result. Each call also runs the test's effect first: a click's may focus an
// element, a typing's may change a simulated field now, schedule a change for later, change it twice,
// or leave it alone:
//
//     RecordingInput input;
//     AXToolFixture fixture(input.click(), input.type());
//     input.onTyping([&](const RecordingInput::Typing& typing) { /* change the field */ });
//     input.answerTyping({.posted = false, .typedCharacters = 2});
//
// Without a scripted answer a click is posted and a typing delivers every character (a paste answers
// a restored clipboard held 0 ms). The callbacks may run on any thread.
class RecordingInput {
public:
    struct Click {
        double x = 0;
        double y = 0;
        std::int64_t count = 0;
        bool operator==(const Click&) const = default;
    };
    struct Typing {
        std::string text;
        bool paste = false;
        bool withProbe = false;
        // What the consumed probe answered after the effect ran; nothing without a probe.
        std::optional<bool> probeAnswer;
    };
    using Effect = std::function<void(const Typing&)>;
    using ClickEffect = std::function<void(const Click&)>;

    AXToolContext::ClickCallback click() const {
        return [state = state_](double x, double y, std::int64_t count) {
            const Click click{x, y, count};
            ClickEffect effect;
            {
                std::lock_guard lock(state->mutex);
                effect = state->clickEffect;
            }
            if (effect) {
                effect(click);
            }
            std::lock_guard lock(state->mutex);
            state->clicks.push_back(click);
            return state->clickAnswer;
        };
    }

    AXToolContext::TypeCallback type() const {
        return [state = state_](std::string_view text, bool paste, const std::function<bool()>& consumed) {
            Typing typing{std::string(text), paste, static_cast<bool>(consumed), std::nullopt};
            Effect effect;
            {
                std::lock_guard lock(state->mutex);
                effect = state->effect;
            }
            if (effect) {
                effect(typing);
            }
            if (consumed) {
                typing.probeAnswer = consumed();
            }
            std::lock_guard lock(state->mutex);
            state->typings.push_back(typing);
            if (!state->typingAnswers.empty()) {
                const TypeOutcome answer = state->typingAnswers.front();
                state->typingAnswers.pop_front();
                return answer;
            }
            if (paste) {
                return TypeOutcome{true, std::nullopt,
                                   PasteOutcome{true, PasteOutcome::ClipboardRestore::restored, 0}};
            }
            return TypeOutcome{true, static_cast<std::int64_t>(Text::graphemeCount(text)), std::nullopt};
        };
    }

    void answerClicks(bool posted) {
        std::lock_guard lock(state_->mutex);
        state_->clickAnswer = posted;
    }
    // The next typing calls answer these, one each, in order.
    void answerTyping(TypeOutcome outcome) {
        std::lock_guard lock(state_->mutex);
        state_->typingAnswers.push_back(std::move(outcome));
    }
    void onClick(ClickEffect effect) {
        std::lock_guard lock(state_->mutex);
        state_->clickEffect = std::move(effect);
    }
    void onTyping(Effect effect) {
        std::lock_guard lock(state_->mutex);
        state_->effect = std::move(effect);
    }

    std::vector<Click> clicks() const {
        std::lock_guard lock(state_->mutex);
        return state_->clicks;
    }
    std::vector<Typing> typings() const {
        std::lock_guard lock(state_->mutex);
        return state_->typings;
    }

private:
    struct State {
        std::mutex mutex;
        bool clickAnswer = true;
        std::deque<TypeOutcome> typingAnswers;
        Effect effect;
        ClickEffect clickEffect;
        std::vector<Click> clicks;
        std::vector<Typing> typings;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A base that makes the recording input before a fixture built on its callbacks:
//     struct Form : WithRecordingInput, AXToolFixture { Form() : AXToolFixture(input.click(), input.type())
//     {} };
struct WithRecordingInput {
    RecordingInput input;
};

} // namespace kestrio::TestSupport
