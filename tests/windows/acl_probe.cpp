// A test tool of the Windows edition: prints the owner and access rules (DACL) of a file or
// folder in SDDL, e.g. "O:BAD:P(A;OICI;FA;;;SY)...", for the setup test to compare the score
// folder's rules after two installs.
//   quorbel_acl_probe.exe <path>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2)
    {
        std::fprintf(stderr, "usage: quorbel_acl_probe <path>\n");
        return 2;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetNamedSecurityInfoW(
        argv[1], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
        nullptr, nullptr, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "GetNamedSecurityInfoW failed: %lu\n", status);
        return 1;
    }
    wchar_t* sddl = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &sddl, nullptr))
    {
        std::fprintf(stderr, "ConvertSecurityDescriptorToStringSecurityDescriptorW failed: %lu\n",
                     GetLastError());
        LocalFree(descriptor);
        return 1;
    }
    std::printf("%ls\n", sddl);
    LocalFree(sddl);
    LocalFree(descriptor);
    LocalFree(argv);
    return 0;
}
