// share-scores.exe: run by the setup program (elevated) on the score folder it has made.
// Every user of the computer must be able to write the one score database, but a folder
// made by the installing administrator lets other users only read the files in it. This
// adds one rule to the folder's access list: the local Users group (S-1-5-32-545) may modify
// (read, write, execute, delete), inherited by the files and folders made in it, such as
// SQLite's database and journal. The rules already there stay; nothing broader is granted.
//   share-scores.exe <folder>      exit code 0 when the rule is in place
#include <windows.h>

#include <aclapi.h>

#include <cstdio>

namespace
{
int Fail(const char* step, DWORD error)
{
    std::fprintf(stderr, "share-scores: %s failed (%lu)\n", step, error);
    return 1;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2)
    {
        std::fprintf(stderr, "usage: share-scores <folder>\n");
        return 2;
    }
    const wchar_t* folder = argv[1];

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users))
    {
        return Fail("AllocateAndInitializeSid", GetLastError());
    }

    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, &current, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
    {
        FreeSid(users);
        return Fail("GetNamedSecurityInfoW", status);
    }

    EXPLICIT_ACCESS_W access = {};
    access.grfAccessPermissions =
        FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE; // "modify"
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = static_cast<LPWSTR>(users);

    PACL updated = nullptr;
    status = SetEntriesInAclW(1, &access, current, &updated);
    if (status == ERROR_SUCCESS)
    {
        status =
            SetNamedSecurityInfoW(const_cast<LPWSTR>(folder), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, updated, nullptr);
        LocalFree(updated);
        if (status != ERROR_SUCCESS)
        {
            Fail("SetNamedSecurityInfoW", status);
        }
    }
    else
    {
        Fail("SetEntriesInAclW", status);
    }
    LocalFree(descriptor);
    FreeSid(users);
    LocalFree(argv);
    return status == ERROR_SUCCESS ? 0 : 1;
}
