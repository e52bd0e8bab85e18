#pragma once

#include "KestrioMCPCore/Guidance/AppSummary.h"

#include <string>

// Writes an app summary as the text the app tool returns.
namespace kestrio::AppRenderer {

// Lines joined by line feeds, no line feed after the last: the identity line, the windows, the menus and
// the active window's grouped controls.
std::string render(const AppSummary& summary);

} // namespace kestrio::AppRenderer
