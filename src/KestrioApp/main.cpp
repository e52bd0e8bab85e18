// KestrioMCP: the control app. Every start registers the host agent (a failure shows in the window)
// and asks host processes of other copies of the app to quit. "--unregister-and-exit" instead stops
// every host and removes the registration (exit status 0, or 1 when removing it failed);
// "--register-and-exit" waits up to 3 s for the stale hosts and exits with status 0. Neither flag: the
// window opens.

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

    QApplication application(argc, argv);
    QtMainExecutor mainThread;
    const auto model = parts->makeModel(mainThread);
    ControlWindow window(*model);
    window.show();
    const int status = QApplication::exec();
    // Host connections may still report on their own threads: the process ends without unwinding.
    std::cout.flush();
    std::_Exit(status);
}
