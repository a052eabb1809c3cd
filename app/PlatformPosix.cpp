// Platform on Linux and other POSIX systems: the launcher script has already changed to the
// data folder, the loop runs its frames back to back, and the keyboard is all the controls
// there are, so there is nothing to do.
#include "app/Platform.h"
#include "app/ScreenReport.h"

namespace Platform
{
void Start() {}

bool FrameDone()
{
    return false;
}

void ShowScreen(const ScreenReport& /*report*/) {}
} // namespace Platform
