// A session of JSON-RPC lines through the whole tool list of kestrio-stdio on the demo desktop: whatever
// the bytes, each line gets one compact JSON object line or nothing, and nothing crashes, hangs or
// throws. Each input starts from a fresh desktop, so whatever it finds replays on its own. The build
// writes this target's dictionary (FullServerDictionary.cpp).

#include "DemoFullServer.h"
#include "Json/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DemoFullServer demo;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::optional<std::string> answer = demo.server.handleLine(line);
        if (!answer) {
            continue;
        }
        const auto parsed = Json::parseContainer(*answer);
        if (!parsed || !parsed->is_object() || answer->find('\n') != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
