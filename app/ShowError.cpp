// The error report: one text, shown in a message box unless quiet, always on stderr.
#include "app/ShowError.h"

#include "app/CFramework.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kErrorTextSize = 1024;
}

std::string FormatErrorText(const char* message, const char* detail)
{
    char text[kErrorTextSize];
    // SDL_snprintf always ends the text with a zero byte, so an overlong report loses the end of
    // its detail first.
    SDL_snprintf(text, sizeof(text), "%s\nFehler: %s", message, detail);
    return text;
}

void ShowError(const char* message, const char* detail, bool quiet)
{
    const std::string text = FormatErrorText(message, detail);
    if (!quiet)
    {
        // Blocks until the player closes the box, so the stderr line below comes only afterwards.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fehlermeldung", text.c_str(),
                                 CFramework::Get()->m_window);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void ExitAfterFatalError()
{
    // Must come before std::exit, which doesn't unwind the callers' stack.
    CFramework::Get()->Quit();
    std::exit(1);
}
