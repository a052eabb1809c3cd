// SharedScores: the privileged opening of the score database and the drop of the borrowed
// group right after it.
#include "scores/SharedScores.h"

#include "app/Privileges.h"
#include "app/ShowError.h"
#include "scores/CDBConnection.h"
#include "scores/ScorePath.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
bool s_openedEarly = false;
}

namespace SharedScores
{
bool OpenThenDropPrivileges(const char* appDataFolder)
{
    if (!Privileges::Elevated())
    {
        return true;
    }
    std::string databasePath;
    if (ScorePath::Join(appDataFolder, databasePath))
    {
        CDBConnection::Get()->Open(databasePath);
        s_openedEarly = true;
    }
    if (!Privileges::DropForGood())
    {
        ShowError("Kann die Spielrechte nicht abgeben!", std::strerror(errno), true);
        return false;
    }
    return true;
}

bool OpenedEarly()
{
    return s_openedEarly;
}
} // namespace SharedScores
