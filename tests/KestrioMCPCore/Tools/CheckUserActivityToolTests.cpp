/*
 * Checks that CheckUserActivityTool reports idle times from the window server as a fixed five-key
 * JSON answer and ignores its arguments. The fake window server reports idle seconds per event
 * type, which the tool turns into milliseconds.
 */
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(CheckUserActivityTool, AnswersTheFiveKeysWhateverItIsHanded) {
    TestSupport::TestPlatform platform(std::make_shared<Platform::FakeClock>(100.0));
    // Mouse idle 2 s and keyboard idle 3 s; the combined and user figures take the smaller, 2 s,
    // which becomes 2000 ms.
    platform.windowServer->setIdle({{Platform::EventType::mouseMoved, 2}, {Platform::EventType::keyDown, 3}});
    const ToolContext context = ToolContext::forPlatform(platform.services());
    const CheckUserActivityTool tool(context);
    EXPECT_EQ(tool.name(), "check_user_activity");
    EXPECT_EQ(tool.descriptor()["inputSchema"],
              (Json::Value{{"type", "object"}, {"properties", Json::Value::object()}}));
    // Pretty-printed with two-space indentation and keys in alphabetical order.
    const std::string expected = "{\n"
                                 "  \"combinedIdleMs\" : 2000,\n"
                                 "  \"keyboardIdleMs\" : 3000,\n"
                                 "  \"mayReflectOwnInput\" : false,\n"
                                 "  \"mouseIdleMs\" : 2000,\n"
                                 "  \"userIdleMs\" : 2000\n"
                                 "}";
    EXPECT_EQ(tool.call(Json::Value::object()), expected);
    EXPECT_EQ(tool.call(Json::Value{{"junk", 1}}), expected);
    // Even a non-object argument yields the same answer, since the tool takes no input.
    EXPECT_EQ(tool.call(Json::Value("not an object")), expected);
}

} // namespace
} // namespace kestrio
