// A test tool of the Windows edition: prints the access rules (DACL) of a file or folder in
// SDDL, e.g. "D:PAI(A;OICI;0x1301bf;;;BU)...", for the setup test to check the score folder.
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
    const DWORD status = GetNamedSecurityInfoW(argv[1], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "GetNamedSecurityInfoW failed: %lu\n", status);
        return 1;
    }
    wchar_t* sddl = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr))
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
