// The control app's window under a virtual display against a real host agent, in a home of its own.
// This program is the control app of its own app bundle (see tests/CMakeLists.txt), with the bundle's
// host and relay beside it; it runs in a process namespace of its own, so its start only ever sees the
// host this test starts. With KESTRIO_SCREENSHOT set, it saves a picture of the window at the end there
// (scripts/screenshot-control-app).

#include "ControlWindow/ControlWindow.h"
#include "ControlWindow/DebugEventRow.h"
#include "ControlWindow/QtMainExecutor.h"
#include "HostProtocol/BundleLayout.h"
#include "KestrioApp/ControlAppParts.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "KestrioMCPCore/Version/BuildInfo.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixDetachedLauncher.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Support/SpawnedProgram.h"
#include "Support/TemporaryFolder.h"
#include "Support/WindowLeakSuppressions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

KESTRIO_WINDOW_LEAK_SUPPRESSIONS

namespace kestrio {
namespace {

// Lets the window's event loop run until `done` holds; false when it did not within 20 s.
bool runUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

template <typename Widget> Widget* withText(const QWidget& window, const QString& text) {
    for (Widget* widget : window.findChildren<Widget*>()) {
        if (widget->text() == text) {
            return widget;
        }
    }
    return nullptr;
}

TEST(WindowSession, RegistersSeesTheAgentMatchAndMonitorsACallThroughTheRelay) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under a virtual display (xvfb-run)";
    ASSERT_EQ(::getpid(), 1) << "runs as the first process of a process namespace (unshare --pid --fork)";
    const std::string bundle =
        *BundleLayout::bundleOf(Platform::PosixProcessEnvironment().executablePath().value_or(""));

    // A home whose Applications folder holds this bundle, and a runtime folder for the host's socket.
    const TestSupport::TemporaryFolder home;
    std::filesystem::create_directory_symlink(std::filesystem::path(bundle).parent_path(),
                                              home / "Applications");
    std::filesystem::create_directory(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    for (const auto& [name, value] :
         {std::pair{"HOME", home.path()}, std::pair{"XDG_RUNTIME_DIR", home / "run"},
          std::pair{"TMPDIR", home.path()}, std::pair{"KESTRIO_LOG_PATH", home / "log"}}) {
        ::setenv(name, value.c_str(), 1);
    }
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");

    const std::string hostProgram = bundle + "/" + std::string(BundleLayout::hostExecutable);
    // The host ends with this process: the first of its namespace takes every other with it.
    ASSERT_TRUE(Platform::PosixDetachedLauncher().launchDetached(hostProgram));
    // However long the host takes to come up (under the sanitizers, most of a second), the window
    // opens onto a host that answers.
    ASSERT_TRUE(TestSupport::answersWithin(home / "run" + "/" + std::string(AppIdentity::machServiceName),
                                           std::chrono::seconds(60)))
        << "the host never made its socket";

    int argc = 1;
    char name[] = "KestrioMCP";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const auto parts = ControlAppParts::forThisProgram();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->startUp({}, std::cerr), std::nullopt);
    QtMainExecutor mainThread;
    const auto model = parts->makeModel(mainThread);
    ControlWindow window(*model);
    window.resize(640, 1060);
    window.show();

    QAbstractButton* registerButton = withText<QAbstractButton>(window, "Register");
    ASSERT_NE(registerButton, nullptr);
    QTest::mouseClick(registerButton, Qt::LeftButton);
    const QString matched = QString::fromStdString("Agent: v" + BuildInfo::fixedAtBuild().displayString() +
                                                   " ✓ matches this app");
    EXPECT_TRUE(runUntil([&] { return withText<QLabel>(window, matched) != nullptr; }))
        << "the agent line never read " << matched.toStdString();
    EXPECT_NE(withText<QLabel>(window, "Status: Enabled ✓"), nullptr);
    EXPECT_TRUE(
        std::filesystem::exists(home / ".local/share/KestrioMCP/LaunchAgents/local.kestrio.host.plist"));
    EXPECT_TRUE(std::filesystem::exists(home / ".config/autostart/local.kestrio.host.desktop"));

    QAbstractButton* monitor = withText<QAbstractButton>(window, "Monitor MCP calls");
    ASSERT_NE(monitor, nullptr);
    QTest::mouseClick(monitor, Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return monitor->isChecked(); })) << "the host never confirmed monitoring";
    EXPECT_NE(withText<QLabel>(window, "Monitoring — waiting for calls…"), nullptr);

    // An MCP client's session through the bundle's relay.
    const std::string session = home.write(
        "session",
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"version","arguments":{}}})"
        "\n");
    Platform::PosixCommandRunner runner;
    const auto relayed = runner.runCapturing(
        "/bin/sh",
        {"-c", "exec \"$0\" < \"$1\"", bundle + "/" + std::string(BundleLayout::relayExecutable), session},
        false, 30);
    EXPECT_EQ(relayed.status, 0) << relayed.data;
    EXPECT_TRUE(runUntil([&] {
        for (const QWidget* widget : window.findChildren<QWidget*>()) {
            const auto* row = dynamic_cast<const DebugEventRow*>(widget);
            if (row != nullptr && row->isVisible() &&
                row->debugEvent().call.find("\"name\":\"version\"") != std::string::npos) {
                return true;
            }
        }
        return false;
    })) << "no row for the relayed call";

    if (const char* picture = std::getenv("KESTRIO_SCREENSHOT")) {
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(picture), "PNG")) << picture;
    }
}

} // namespace
} // namespace kestrio
