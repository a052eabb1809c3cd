// Privileges in the browser: a page runs with no user or group of the machine, so the game
// never holds anything borrowed and there is nothing to give up.
#include "app/Privileges.h"

namespace Privileges
{
bool Elevated()
{
    return false;
}

bool DropForGood()
{
    return true;
}

// Never called in the browser (nothing is ever borrowed); kept for the shared interface.
bool TakeVariable(const char* /*name*/, std::string& /*value*/)
{
    return false;
}

void PutVariable(const char* /*name*/, const std::string& /*value*/) {}
} // namespace Privileges
