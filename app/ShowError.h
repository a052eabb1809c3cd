// The one error report of the program: every failure is formatted as
// "<message>\nFehler: <detail>", written to the standard error stream and, unless the
// report is quiet, shown in a modal message box titled "Fehlermeldung".
#pragma once

#include <string>

// Reports a failure. The text is cut to 1,023 bytes. Returns once the box is closed.
void ShowError(const char* message, const char* detail, bool quiet);

// The formatted text of a report, as the box and the error stream show it.
std::string FormatErrorText(const char* message, const char* detail);

// Ends the program after a fatal failure has been reported: shuts the framework down
// and exits with code 1. Nothing else is torn down.
[[noreturn]] void ExitAfterFatalError();
