/*
 * Builds the demo calculator's accessibility tree and drives it with a small calculator model.
 * calculator() takes the first window, adds title-bar buttons, a menu bar, a result display and a
 * keypad. Each key's press handler feeds its label to one shared Calculator under a mutex, then
 * writes the new display text into the element with the display identifier. The menu's Clear item
 * reaches the same state through the "C" key.
 */
#include "Platform/Simulated/DemoAppTrees.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace kestrio::Platform::DemoAppTrees {

namespace {

constexpr const char* errorText = "Error";
// Typed entries stop growing at this many characters, counting a point or a minus sign.
constexpr std::size_t maxDigits = 12;

// A pocket calculator: an entry, a stored operand and a pending operation, evaluated left to right.
class Calculator {
public:
    const std::string& display() const { return entry_; }

    void press(const std::string& key) {
        if (key == "C") {
            *this = Calculator();
        } else if (entry_ == errorText) {
            // After an error, every other key is ignored until C.
            return;
        } else if (key == "." || (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0])))) {
            enter(key);
        } else if (key == "±") {
            negate();
        } else if (key == "%") {
            // Percent divides the entry by 100 ("50" becomes "0.5"), and the next digit starts a
            // new entry.
            entry_ = format(value() / 100);
            fresh_ = true;
        } else if (key == "=") {
            evaluate();
            operation_.clear();
        } else {
            // An operator straight after another, with an operand stored, only swaps the operation
            // ("2 + ×" multiplies 2). Otherwise the pending operation runs first, which chains
            // left to right: "2 + 3 ×" shows 5 before the ×.
            if (!fresh_ || !stored_) {
                evaluate();
            }
            stored_ = value();
            operation_ = key;
            fresh_ = true;
        }
    }

private:
    void enter(const std::string& key) {
        if (fresh_) {
            // A fresh entry restarts from "0", so a first "." gives "0.".
            entry_.assign(1, '0');
            fresh_ = false;
        }
        if (key == ".") {
            if (entry_.find('.') == std::string::npos) {
                entry_ += '.';
            }
        } else if (entry_ == "0") {
            entry_ = key;
        } else if (entry_.size() < maxDigits) {
            entry_ += key;
        }
    }

    void negate() {
        if (entry_.starts_with('-')) {
            entry_.erase(0, 1);
        } else if (entry_ != "0") {
            entry_.insert(entry_.begin(), '-');
        }
    }

    void evaluate() {
        // With no stored operand or no pending operation, the entry is left as it is.
        if (!stored_ || operation_.empty()) {
            return;
        }
        const double a = *stored_;
        const double b = value();
        double result = 0;
        if (operation_ == "+") {
            result = a + b;
        } else if (operation_ == "−") {
            result = a - b;
        } else if (operation_ == "×") {
            result = a * b;
        } else if (b != 0) {
            result = a / b;
        } else {
            // Dividing by zero gives NaN, which the isfinite check turns into "Error", as it does
            // an overflow to infinity.
            result = std::nan("");
        }
        entry_ = std::isfinite(result) ? format(result) : errorText;
        // The stored operand is dropped; the result stays as the entry for the next operator.
        stored_.reset();
        fresh_ = true;
    }

    // The entry is parsed from its text each time, so "3." reads as 3.
    double value() const { return std::strtod(entry_.c_str(), nullptr); }

    static std::string format(double number) {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 12).ptr;
        std::string text(buffer, end);
        // 0 × −5 yields negative zero, which would otherwise print as "-0".
        return text == "-0" ? "0" : text;
    }

    std::string entry_ = "0";
    std::optional<double> stored_;
    std::string operation_;
    bool fresh_ = true;
};

struct CalculatorKey {
    const char* label;
    const char* name;
};

} // namespace

void calculator(SimulatedDesktop& desktop, std::int32_t pid) {
    SimulatedAccessibility& ax = desktop.accessibility();
    SimulatedNodeBuilder window = firstWindow(ax, pid);
    const Rect frame = frameOf(ax, window.id());
    const double left = frame.origin.x;
    const double top = frame.origin.y;
    // Key handlers run on whichever thread pressed the key: one press at a time reaches the display.
    struct SharedCalculator {
        std::mutex mutex;
        Calculator calculator;
    };
    const auto state = std::make_shared<SharedCalculator>();
    const auto press = [state, pid](std::string key) {
        // Each key's handler keeps its own copy of the label, and all of them share one state; the
        // node id argument is unused.
        return [state, pid, key](SimulatedAccessibility& sim, SimulatedNodeId) {
            std::lock_guard guard(state->mutex);
            state->calculator.press(key);
            showText(sim, pid, calculatorDisplay, state->calculator.display());
            return AXError::success;
        };
    };

    addTitleBarButtons(desktop, window);
    // The menu bar hangs off the app element, not the window; menus follow the title order.
    const auto menus = addMenuBar(SimulatedNodeBuilder(ax, *ax.appRoot(pid)), {"Calculator", "Edit", "View"});
    addMenuItem(menus[0], "About Calculator");
    addMenuItem(menus[1], "Copy");
    addMenuItem(menus[1], "Clear", press("C"));
    // Only Basic gets a check mark; the other items keep the empty mark that addMenuItem gives
    // them.
    addMenuItem(menus[2], "Basic").attribute("AXMenuItemMarkChar", AXValue::ofText("✓"));

    window.add("AXStaticText")
        .identifier(calculatorDisplay)
        .description("Result")
        .value(AXValue::ofText("0"))
        .frame({{left + 12, top + 36}, {frame.size.width - 24, 52}});

    const std::vector<std::vector<CalculatorKey>> rows = {
        {{"C", "clear"}, {"±", "negate"}, {"%", "percent"}, {"÷", "divide"}},
        {{"7", "seven"}, {"8", "eight"}, {"9", "nine"}, {"×", "multiply"}},
        {{"4", "four"}, {"5", "five"}, {"6", "six"}, {"−", "subtract"}},
        {{"1", "one"}, {"2", "two"}, {"3", "three"}, {"+", "add"}},
        {{"0", "zero"}, {".", "point"}, {"=", "equals"}},
    };
    // Four columns share the window's width less a 12 margin on each side: a 232-wide window gives
    // keys 52 wide.
    const double keyWidth = (frame.size.width - 24) / 4;
    const double keyHeight = 40;
    const double keypadTop = top + 96;
    SimulatedNodeBuilder keypad = window.add("AXGroup");
    keypad.identifier("calculator.keypad").frame({{left + 12, keypadTop}, {4 * keyWidth, 5 * keyHeight}});
    for (std::size_t row = 0; row < rows.size(); ++row) {
        double x = left + 12;
        for (const CalculatorKey& key : rows[row]) {
            // The last row's zero key is twice as wide.
            const double width = std::string(key.label) == "0" ? 2 * keyWidth : keyWidth;
            // Each button is drawn 2 smaller than its cell to leave a gap, and rows sit 40 apart
            // from the top of the keypad.
            keypad.add("AXButton")
                .title(key.label)
                .description(key.name)
                .identifier(std::string("calculator.key.") + key.name)
                .control({{x, keypadTop + static_cast<double>(row) * keyHeight}, {width - 2, keyHeight - 2}})
                .enabled(true)
                .actions({"AXPress"})
                .onAction("AXPress", press(key.label));
            x += width;
        }
    }
}

} // namespace kestrio::Platform::DemoAppTrees
