#pragma once

#include "ControlApp/AppModel.h"
#include "Platform/EventType.h"
#include "Platform/Simulated/FakeClock.h"

#include "Support/FakeAgentService.h"
#include "Support/FakeHostConnector.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeWindowServer.h"
#include "Support/ManualExecutor.h"
#include "Support/RecordingUrlOpener.h"

#include <memory>
#include <string>

namespace kestrio::TestSupport {

// An app model over fakes: the host, the registration, the clock and this process's idle times. The
// app lies in /Applications unless a test says otherwise.
struct AppModelRig {
    static constexpr const char* bundle = "/Applications/KestrioMCP.app";

    ManualExecutor mainThread;
    FakeHostConnector hosts;
    FakeAgentService agent;
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    FakeProcessEnvironment environment;
    std::shared_ptr<FakeWindowServer> windowServer = std::make_shared<FakeWindowServer>();
    ActivityMonitor activity{windowServer, clock};
    RecordingUrlOpener urls;
    int staleHostTerminations = 0;
    int changes = 0;

    std::unique_ptr<AppModel> makeModel(const std::string& at = bundle,
                                        std::optional<std::string> home = std::string("/home/ada")) {
        auto model = std::make_unique<AppModel>(
            AppModel::Means{hosts, mainThread, agent, *clock, environment, activity, urls,
                            [this] { ++staleHostTerminations; }, clientVersion(), at, std::move(home)});
        model->setChangeCallback([this] { ++changes; });
        return model;
    }

    static BuildInfo clientVersion() {
        return {"0.2.44", "46", "abc", std::string("2025-01-31T09:15:02.123Z")};
    }

    FakeHost& host() { return *hosts.host; }
    // Answers the newest message of `selector` and lets the main thread run.
    void answer(const std::string& selector, const std::string& text) {
        host().answer(selector, text);
        mainThread.runPending();
    }
};

} // namespace kestrio::TestSupport
