// Privileges on POSIX systems: the set-group-ID (or set-user-ID) executable's borrowed IDs,
// read and given up with getresgid/setresgid and getresuid/setresuid, which set the saved
// ID as well. Dropping only the effective ID would leave the saved one for any code that
// runs later to switch back to.
#include "app/Privileges.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
// The group and user IDs of the process, each as real, effective and saved ID.
enum
{
    REAL,
    EFFECTIVE,
    SAVED
};
struct Ids
{
    gid_t m_group[3] = {};
    uid_t m_user[3] = {};
};

bool ReadIds(Ids& ids)
{
    return getresgid(&ids.m_group[REAL], &ids.m_group[EFFECTIVE], &ids.m_group[SAVED]) == 0 &&
           getresuid(&ids.m_user[REAL], &ids.m_user[EFFECTIVE], &ids.m_user[SAVED]) == 0;
}

// True when every ID is the real one: nothing borrowed is left to switch back to.
bool AllReal(const Ids& ids)
{
    return ids.m_group[EFFECTIVE] == ids.m_group[REAL] && ids.m_group[SAVED] == ids.m_group[REAL] &&
           ids.m_user[EFFECTIVE] == ids.m_user[REAL] && ids.m_user[SAVED] == ids.m_user[REAL];
}
} // namespace

namespace Privileges
{
bool Elevated()
{
    Ids ids;
    // Unknown IDs count as borrowed, so that the drop is tried and checked.
    return !ReadIds(ids) || !AllReal(ids);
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
    Ids ids;
    if (!ReadIds(ids))
    {
        return false;
    }
    if (ids.m_group[REAL] != group || ids.m_user[REAL] != user || !AllReal(ids))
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
