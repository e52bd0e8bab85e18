// KestrioMCP: the control app. Every start registers the host agent (a failure shows in the window)
// and asks host processes of other copies of the app to quit. "--unregister-and-exit" instead stops
// every host and removes the registration (exit status 0, or 1 when removing it failed);
// "--register-and-exit" waits up to 3 s for the stale hosts and exits with status 0. Neither flag: the
// window opens, or, with no display to open it on, the app says so and exits with status 1.

#include "ControlWindow/ControlWindow.h"
#include "ControlWindow/QtMainExecutor.h"
#include "HostProtocol/BundleLayout.h"
#include "KestrioApp/ControlAppParts.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* noDisplay = "KestrioMCP: no display to open the window on (";
constexpr const char* noDisplayAdvice =
    "); start the app in a desktop session, or with QT_QPA_PLATFORM=offscreen. --register-and-exit and "
    "--unregister-and-exit need no display.";

QtMessageHandler qtHandler = nullptr;

// While the application is made, a fatal message can only mean that no display could be opened, on
// which Qt would abort: the app says why and ends with status 1 instead. Qt's other messages (which
// display it tried) pass on as they are.
void endingWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    std::string which = display != nullptr ? "DISPLAY=" + std::string(display) : "DISPLAY is not set";
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY")) {
        which += ", WAYLAND_DISPLAY=" + std::string(wayland);
    }
    std::cerr << noDisplay << which << noDisplayAdvice << "\n";
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kestrio;

    // A host that goes away must show as a failed write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    const auto parts = ControlAppParts::forThisProgram();
    if (!parts) {
        std::cerr << "KestrioMCP: the program must lie in its app bundle, as …/KestrioMCP.app/"
                  << BundleLayout::appExecutable << "\n";
        return 1;
    }
    if (const auto status = parts->startUp({argv + 1, argv + argc}, std::cerr)) {
        return *status;
    }

    qtHandler = qInstallMessageHandler(endingWithoutDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    QtMainExecutor mainThread;
    const auto model = parts->makeModel(mainThread);
    ControlWindow window(*model);
    window.show();
    const int status = QApplication::exec();
    // Host connections may still report on their own threads: the process ends without unwinding.
    std::cout.flush();
    std::_Exit(status);
}
