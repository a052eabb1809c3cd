// The score database's error report: the library's text in "Datenbankfehler: %s", then the
// reason, through the quiet ShowError.
#include "scores/DatabaseError.h"

#include "app/ShowError.h"

#include <SDL.h>

namespace
{
constexpr int kReportSize = 1024;
}

void ReportDatabaseError(const char* libraryText, const char* reason)
{
    char message[kReportSize];
    SDL_snprintf(message, sizeof(message), "Datenbankfehler: %s",
                 libraryText != nullptr ? libraryText : "");
    ShowError(message, reason, true);
}
