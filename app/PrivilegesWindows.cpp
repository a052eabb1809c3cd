// Privileges on Windows: an executable there has no set-group-ID bit, so the game never
// runs with a borrowed group and there is nothing to give up.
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

// Never called on Windows (nothing is ever borrowed); kept for the shared interface.
bool TakeVariable(const char* /*name*/, std::string& /*value*/)
{
    return false;
}

void PutVariable(const char* /*name*/, const std::string& /*value*/) {}
} // namespace Privileges
