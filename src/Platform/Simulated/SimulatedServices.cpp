/*
 * Builds one platform Services bundle for a simulated desktop. Windows, workspace, process probe
 * and control, app activation, screen capture, event posting and the pointer are adapters over the
 * desktop; the process environment, image codec, text recognizer and file system are copied from
 * `machine` as they are. The command runner gets both the desktop and the machine's runner and
 * file system. Accessibility and the pasteboard are members of the desktop, handed out through
 * aliasing shared pointers.
 */
#include "Platform/Simulated/SimulatedServices.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedAppActivation.h"
#include "Platform/Simulated/SimulatedCommandRunner.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedEventPoster.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedPointer.h"
#include "Platform/Simulated/SimulatedProcessControl.h"
#include "Platform/Simulated/SimulatedProcessProbe.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"
#include "Platform/Simulated/SimulatedWindowServer.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

namespace kestrio::Platform {

Services simulatedServices(const std::shared_ptr<SimulatedDesktop>& desktop, const Services& machine) {
    Services bundle;
    bundle.clock = desktop->clock();
    bundle.windowServer = std::make_shared<SimulatedWindowServer>(desktop);
    bundle.workspace = std::make_shared<SimulatedWorkspace>(desktop);
    bundle.processEnvironment = machine.processEnvironment;
    bundle.commandRunner =
        std::make_shared<SimulatedCommandRunner>(desktop, machine.commandRunner, machine.fileSystem);
    // The trees and the pasteboard live as long as the desktop, which the other adapters keep alive.
    bundle.accessibility = std::shared_ptr<Accessibility>(desktop, &desktop->accessibility());
    bundle.processProbe = std::make_shared<SimulatedProcessProbe>(desktop);
    // Taken from `SimulatedProcessControl::of` rather than built here with make_shared.
    bundle.processControl = SimulatedProcessControl::of(desktop);
    bundle.appActivation = std::make_shared<SimulatedAppActivation>(desktop);
    // A null `pictureMemory` (as in a default `machine`) makes captures use the default heap.
    bundle.screenCapture = std::make_shared<SimulatedScreenCapture>(desktop, machine.pictureMemory);
    bundle.imageCodec = machine.imageCodec;
    bundle.textRecognizer = machine.textRecognizer;
    bundle.fileSystem = machine.fileSystem;
    bundle.eventPoster = std::make_shared<SimulatedEventPoster>(desktop);
    bundle.pasteboard = std::shared_ptr<Pasteboard>(desktop, &desktop->pasteboard());
    bundle.pointer = std::make_shared<SimulatedPointer>(desktop);
    return bundle;
}

} // namespace kestrio::Platform
