/* A test library of the Windows tests: a DLL that does nothing, which PlatformWindowsTest puts
   into the working folder to see whether the game would load it from there. */
#include <windows.h>

__declspec(dllexport) int QuorbelProbe(void)
{
    return 42;
}
