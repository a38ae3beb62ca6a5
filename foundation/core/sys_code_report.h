// Reporting routines of every program: the developer log and the error box.
#pragma once

#include <functional>
#include <string>

// Writes a developer message (once when repeated) to the log sink: standard error by default.
void DebugLog(const std::u16string& message);

// The modal "PXB ERROR" box; its buttons and what they do depend on the program's flavour.
void ErrorBox(const std::u16string& message);
