#include "KestrioMCPCore/Transport/LineTransport.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrio {

namespace {

// How much is taken from the stream's buffer at a time.
constexpr std::size_t chunkBytes = 64u << 10;

} // namespace

bool LineTransport::serve(const Handler& handler, std::string_view overlongLineAnswer) {
    return read({[&](std::string line) {
                     const std::optional<std::string> reply = handler(line);
                     return !reply || write(*reply);
                 },
                 [&] { return write(std::string(overlongLineAnswer)); }});
}

bool LineTransport::read(const Reader& reader) {
    std::streambuf& in = *input_.rdbuf();
    std::vector<char> chunk(chunkBytes);
    std::string line;
    bool overlong = false; // the rest of the current line is being dropped

    // Waits for the next bytes, then takes only what the stream already holds, so a line that has
    // arrived is answered without waiting for more.
    while (in.sgetc() != std::char_traits<char>::eof()) {
        const auto wanted =
            std::clamp<std::streamsize>(in.in_avail(), 1, static_cast<std::streamsize>(chunk.size()));
        std::string_view bytes(chunk.data(), static_cast<std::size_t>(in.sgetn(chunk.data(), wanted)));
        while (!bytes.empty()) {
            const std::size_t newline = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, newline);
            if (!overlong && line.size() + piece.size() > maxLineBytes) {
                overlong = true;
                std::string().swap(line);
                if (!reader.overlong()) {
                    return false;
                }
            }
            if (!overlong) {
                line.append(piece);
            }
            if (newline == std::string_view::npos) {
                break;
            }
            bytes.remove_prefix(newline + 1);
            // Handed over, not copied: a line may be 16 MiB.
            if (!overlong && !reader.line(std::move(line))) {
                return false;
            }
            overlong = false;
            line.clear();
        }
    }
    return overlong || line.empty() || reader.line(std::move(line));
}

bool LineTransport::write(std::string answer) {
    answer.push_back('\n');
    output_.write(answer.data(), static_cast<std::streamsize>(answer.size()));
    output_.flush();
    return static_cast<bool>(output_);
}

} // namespace kestrio
