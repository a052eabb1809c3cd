// SharedScores: the privileged opening of the score database and the drop of the borrowed
// group right after it.
#include "scores/SharedScores.h"

#include "app/Privileges.h"
#include "scores/CDBConnection.h"
#include "scores/ScorePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool s_openedEarly = false;

// SDL's very first call of any of its functions loads the library this variable names in
// place of SDL itself. Nothing here calls SDL while the group is held, but the report of a
// failed open is formatted by SDL_snprintf: the variable is kept out of SDL's sight until
// the group is gone, and then given back to the player's game.
constexpr const char* kSdlOverride = "SDL_DYNAMIC_API";
} // namespace

namespace SharedScores
{
bool OpenThenDropPrivileges(const char* appDataFolder)
{
    if (!Privileges::Elevated())
    {
        return true;
    }
    std::string sdlOverride;
    const bool overridden = Privileges::TakeVariable(kSdlOverride, sdlOverride);
    std::string databasePath;
    if (ScorePath::Join(appDataFolder, databasePath))
    {
        CDBConnection::Get()->Open(databasePath);
        s_openedEarly = true;
    }
    if (!Privileges::DropForGood())
    {
        // Still privileged: written without SDL.
        std::fprintf(stderr, "Kann die Spielrechte nicht abgeben!\nFehler: %s\n",
                     std::strerror(errno));
        return false;
    }
    if (overridden)
    {
        Privileges::PutVariable(kSdlOverride, sdlOverride);
    }
    return true;
}

bool OpenedEarly()
{
    return s_openedEarly;
}
} // namespace SharedScores
