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
} // namespace Privileges
