/*
 * Tests DebugMonitor, which turns each answered request into a compact JSON record and hands it to
 * whichever MCPDebugSink is registered. A record carries a timestamp from the injected clock, the
 * session, the optional client, and the call and response texts, each cut to 32768 characters.
 * Delivery happens off the emitting thread, so tests wait on RecordingSink, which can also be held
 * to act as a stalled peer. Each registration returns a token, and the tests check which ending
 * connection may unregister a sink and that a throwing sink loses only its own events.
 */
#include "HostKit/DebugMonitor.h"
#include "Platform/Simulated/FakeClock.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

namespace kestrio {
namespace {

// A sink that keeps what it receives; while held, it blocks inside `debugEvent` like a stalled peer.
class RecordingSink final : public MCPDebugSink {
public:
    // Waits while the sink is held, so a delivering thread stays stuck here like a peer that
    // stopped reading; the notify after recording wakes any waitFor caller.
    void debugEvent(const std::string& event) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !held_; });
        events_.push_back(event);
        changed_.notify_all();
    }

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void letGo() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // The events received once `count` have arrived (or after a generous real-time limit).
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Returns whatever has arrived when the limit passes, so callers check the size themselves
        // instead of relying on this to fail.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<std::string> events_;
};

// An unparsable record becomes a default value, so the comparison fails instead of the test
// crashing.
Json::Value parsedRecord(const std::string& text) {
    return Json::parseContainer(text).value_or(Json::Value());
}

class DebugMonitorTest : public ::testing::Test {
protected:
    // The second value, in seconds since the Unix epoch, is the wall time that the expected
    // "timestamp" strings below are rendered from, half second included.
    std::shared_ptr<Platform::FakeClock> clock =
        std::make_shared<Platform::FakeClock>(1000.0, 1'800'000'000.5);
    std::shared_ptr<RecordingSink> first = std::make_shared<RecordingSink>();
    std::shared_ptr<RecordingSink> second = std::make_shared<RecordingSink>();
};

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The limit counts characters as a reader sees them, so a CR LF pair, an emoji with its skin-tone
// modifier and a letter with a combining mark each count once. That is why 32768 CR LF pairs,
// 65536 bytes, pass untouched while 32770 emoji lose 2, and the suffix reports how many characters
// were dropped.
TEST(DebugMonitorTruncation, CutsAfter32768CharactersNotBytes) {
    const std::string thumbs = "👍🏽";  // two code points, eight bytes, one character
    const std::string accented = "e\u0301"; // a letter and a combining mark, one character
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"exactly the limit", repeated("a", 32768), repeated("a", 32768)},
        {"one more", repeated("a", 32769), repeated("a", 32768) + "…[truncated 1 more characters]"},
        {"line ends of two bytes count once", repeated("\r\n", 32768), repeated("\r\n", 32768)},
        {"emoji with modifiers", repeated(thumbs, 32770),
         repeated(thumbs, 32768) + "…[truncated 2 more characters]"},
        {"combining marks", repeated(accented, 32769),
         repeated(accented, 32768) + "…[truncated 1 more characters]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DebugMonitor::truncated(c.text), c.expected);
    }
}

// The call and response stay strings inside the record rather than becoming nested objects; an
// absent client or response becomes JSON null.
TEST(DebugMonitorEvent, IsCompactJSONWithNullsForWhatIsMissing) {
    EXPECT_EQ(parsedRecord(DebugMonitor::eventJSON("2027-01-15T08:00:00.500Z", "S-1", "client 1.0",
                                                   "{\"a\":\"/\"}", "{}")),
              Json::Value({{"timestamp", "2027-01-15T08:00:00.500Z"},
                           {"sessionId", "S-1"},
                           {"client", "client 1.0"},
                           {"call", "{\"a\":\"/\"}"},
                           {"response", "{}"}}));
    const std::string bare = DebugMonitor::eventJSON("t", "S-2", std::nullopt, "{}", std::nullopt);
    // The null fields put no spaces in the input, so any space here would come from the
    // serializer; this checks that the output is compact.
    EXPECT_EQ(bare.find(' '), std::string::npos);
    EXPECT_EQ(parsedRecord(bare)["client"], nullptr);
    EXPECT_EQ(parsedRecord(bare)["response"], nullptr);
}

TEST_F(DebugMonitorTest, SendsEachAnsweredLineToTheSinkWithItsTextsCut) {
    DebugMonitor monitor(clock);
    EXPECT_FALSE(monitor.isActive());
    monitor.emit("S-1", "c 1", "{}", "{}"); // nobody watches: nothing happens
    monitor.activate(first);
    EXPECT_TRUE(monitor.isActive());
    // Emitted after activation: the 32769-character call is cut to 32768 plus the suffix, and the
    // missing client and response arrive as nulls.
    monitor.emit("S-1", std::nullopt, std::string(32769, 'q'), std::nullopt);
    monitor.emit("S-2", "client 2", "ping", "pong");

    // Delivery runs on another thread, so the test waits for both records instead of reading them
    // right after emit.
    const auto events = first->waitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(parsedRecord(events[0]),
              Json::Value({{"timestamp", "2027-01-15T08:00:00.500Z"},
                           {"sessionId", "S-1"},
                           {"client", nullptr},
                           {"call", std::string(32768, 'q') + "…[truncated 1 more characters]"},
                           {"response", nullptr}}));
    EXPECT_EQ(parsedRecord(events[1])["sessionId"], "S-2");
    EXPECT_EQ(parsedRecord(events[1])["response"], "pong");
}

// The end of an old registration removes the sink only while its token is current; an explicit
// disable removes whatever is registered and outdates every token.
TEST_F(DebugMonitorTest, OnlyTheCurrentRegistrationCanEndItself) {
    DebugMonitor monitor(clock);
    // Each activation replaces the registered sink and returns a new token, which outdates A's
    // token once B registers.
    const std::int64_t tokenA = monitor.activate(first);
    const std::int64_t tokenB = monitor.activate(second);
    monitor.deactivateIfCurrent(tokenA); // A's connection ends
    EXPECT_TRUE(monitor.isActive());
    monitor.emit("S", std::nullopt, "to B", std::nullopt);
    EXPECT_EQ(second->waitFor(1).size(), 1u);
    monitor.deactivateIfCurrent(tokenB); // B's connection ends
    EXPECT_FALSE(monitor.isActive());

    const std::int64_t tokenC = monitor.activate(first);
    monitor.deactivate(); // a disable request from any connection
    EXPECT_FALSE(monitor.isActive());
    monitor.activate(second);
    monitor.deactivateIfCurrent(tokenC); // C's connection ends after the disable: changes nothing
    EXPECT_TRUE(monitor.isActive());
    // waitFor(0) returns at once; first got nothing through either of its registrations, since the
    // only emit went to B.
    EXPECT_TRUE(first->waitFor(0).empty());
}

// A stalled sink holds up nobody: emitting returns at once, events beyond the outgoing limit are
// dropped, and delivery resumes once the sink catches up.
TEST_F(DebugMonitorTest, AStalledSinkNeverHoldsUpARequest) {
    // With the sink held, delivery blocks inside the first event and the outgoing limit of 4 caps
    // what gets through, so only calls 0 to 3 reach the sink, in order. The loop of ten emits must
    // still return while the sink is held.
    DebugMonitor monitor(clock, /*outgoingLimit=*/4);
    monitor.activate(first);
    first->hold();
    for (int i = 0; i < 10; ++i) {
        monitor.emit("S", std::nullopt, "call " + std::to_string(i), std::nullopt);
    }
    first->letGo();
    const auto delivered = first->waitFor(4);
    ASSERT_EQ(delivered.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parsedRecord(delivered[i])["call"], "call " + std::to_string(i));
    }
    // Asking for five and finding "after" in fifth place shows that none of the dropped calls
    // arrived late.
    monitor.emit("S", std::nullopt, "after", std::nullopt);
    const auto later = first->waitFor(5);
    ASSERT_EQ(later.size(), 5u);
    EXPECT_EQ(parsedRecord(later[4])["call"], "after");
}

class ThrowingSink final : public MCPDebugSink {
public:
    void debugEvent(const std::string&) override { throw std::runtime_error("connection lost"); }
};

TEST_F(DebugMonitorTest, ASinkThatFailsLosesOnlyItsEvents) {
    DebugMonitor monitor(clock);
    // The thrown exception must not escape emit, and a sink registered afterwards still receives
    // the next record.
    monitor.activate(std::make_shared<ThrowingSink>());
    monitor.emit("S", std::nullopt, "lost", std::nullopt);
    monitor.activate(first);
    monitor.emit("S", std::nullopt, "delivered", std::nullopt);
    const auto events = first->waitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(parsedRecord(events[0])["call"], "delivered");
}

} // namespace
} // namespace kestrio
