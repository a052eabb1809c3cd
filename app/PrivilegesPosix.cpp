// Privileges on POSIX systems: the set-group-ID (or set-user-ID) executable's borrowed IDs,
// read and given up with getresgid/setresgid and getresuid/setresuid, which set the saved
// ID as well. Dropping only the effective ID would leave the saved one for any code that
// runs later to switch back to.
#include "app/Privileges.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Privileges
{
bool Elevated()
{
    gid_t realGroup = 0;
    gid_t effectiveGroup = 0;
    gid_t savedGroup = 0;
    uid_t realUser = 0;
    uid_t effectiveUser = 0;
    uid_t savedUser = 0;
    if (getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 ||
        getresuid(&realUser, &effectiveUser, &savedUser) != 0)
    {
        return true; // unknown: treat as borrowed, so that the drop is tried and checked
    }
    return effectiveGroup != realGroup || savedGroup != realGroup || effectiveUser != realUser ||
           savedUser != realUser;
}

bool DropForGood()
{
    // The group first: once a set-user-ID process has left its user, it may no longer be
    // allowed to change its group.
    const gid_t group = getgid();
    const uid_t user = getuid();
    if (setresgid(group, group, group) != 0 || setresuid(user, user, user) != 0)
    {
        return false;
    }
    gid_t realGroup = 0;
    gid_t effectiveGroup = 0;
    gid_t savedGroup = 0;
    uid_t realUser = 0;
    uid_t effectiveUser = 0;
    uid_t savedUser = 0;
    if (getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0 ||
        getresuid(&realUser, &effectiveUser, &savedUser) != 0)
    {
        return false;
    }
    if (realGroup != group || effectiveGroup != group || savedGroup != group || realUser != user ||
        effectiveUser != user || savedUser != user)
    {
        errno = EPERM;
        return false;
    }
    return true;
}

bool TakeVariable(const char* name, std::string& value)
{
    const char* set = std::getenv(name);
    if (set == nullptr)
    {
        return false;
    }
    value = set;
    unsetenv(name);
    return true;
}

void PutVariable(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}
} // namespace Privileges
