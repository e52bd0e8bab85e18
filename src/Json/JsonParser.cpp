#include "Json/Json.h"

#include <utility>
#include <vector>

namespace kestrio::Json {

namespace {

// The nesting depth of the text's brackets outside strings, stopping early once past the limit.
bool nestsWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Builds the value from the parser's events as the library's own builder does, but takes each string
// and key over from the parser instead of copying it: a long string is held once, not twice.
class ValueBuilder {
public:
    explicit ValueBuilder(Value& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Value::number_integer_t value) { return add(value); }
    bool number_unsigned(Value::number_unsigned_t value) { return add(value); }
    bool number_float(Value::number_float_t value, const std::string&) { return add(value); }
    bool string(std::string& value) { return add(std::move(value)); }
    bool binary(Value::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) {
        open_.push_back(place(Value::value_t::object));
        return true;
    }
    bool key(std::string& key) {
        member_ = &(*open_.back())[std::move(key)];
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(place(Value::value_t::array));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    template <typename Exception> bool parse_error(std::size_t, const std::string&, const Exception&) {
        return false;
    }

private:
    template <typename Item> bool add(Item&& item) {
        place(std::forward<Item>(item));
        return true;
    }
    // Where the value goes: the root, the end of the open array, or the open object's latest key.
    template <typename Item> Value* place(Item&& item) {
        if (open_.empty()) {
            root_ = Value(std::forward<Item>(item));
            return &root_;
        }
        if (open_.back()->is_array()) {
            open_.back()->push_back(Value(std::forward<Item>(item)));
            return &open_.back()->back();
        }
        *member_ = Value(std::forward<Item>(item));
        return member_;
    }

    Value& root_;
    std::vector<Value*> open_; // the arrays and objects not yet closed, innermost last
    Value* member_ = nullptr;
};

} // namespace

std::optional<Value> parseContainer(std::string_view text) {
    if (!nestsWithinLimit(text)) {
        return std::nullopt;
    }
    Value value;
    ValueBuilder builder(value);
    if (!Value::sax_parse(text.begin(), text.end(), &builder) || (!value.is_object() && !value.is_array())) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrio::Json
