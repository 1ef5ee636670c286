#pragma once

// The program's message boxes: its caption, shown through the application's reporter.
#include <string>

#include "app/editor_app.h"
#include "platform/os/reporter.h"

// Shows text under the program's caption with the icon and buttons of type; returns the button
// chosen.
inline int ZnProgramMessage(const std::string &text, unsigned type = MB_OK)
{
    return GetEditorApp()->GetReporter()->Message(text, "TOVRA", type);
}
