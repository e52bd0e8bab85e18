#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kestrio {

// One message per line over a pair of byte streams, as MCP runs over standard input and output: each
// line read goes to the handler, and each answer goes out as one line, flushed at once. Lines end at
// "\n"; a last line without one counts when the input ends. A line longer than maxLineBytes is answered
// with the given refusal and the rest of it is read and dropped as it arrives, never held; the line
// after it is served as usual. One thread serves a transport; the streams are its own while it runs.
class LineTransport {
public:
    // The longest line served.
    static constexpr std::size_t maxLineBytes = 16u << 20;

    // The answer to a line, or nothing for a line that gets none.
    using Handler = std::function<std::optional<std::string>(std::string_view line)>;
    // What reading does with the input: each line, and each line dropped for its length, in their
    // order. Either stops the reading by answering false.
    struct Reader {
        std::function<bool(std::string line)> line;
        std::function<bool()> overlong;
    };

    LineTransport(std::istream& input, std::ostream& output) : input_(input), output_(output) {}

    // Serves lines until the input ends: true then, false as soon as an answer could not be written
    // (the peer went away).
    bool serve(const Handler& handler, std::string_view overlongLineAnswer);
    // Reads lines until the input ends (true) or the reader stops (false), leaving the answers to it.
    bool read(const Reader& reader);

private:
    bool write(std::string answer);

    std::istream& input_;
    std::ostream& output_;
};

} // namespace kestrio
