// Platform on Linux and other POSIX systems: the launcher script has already changed to the
// data folder, and the loop runs its frames back to back, so there is nothing to do.
#include "app/Platform.h"

namespace Platform
{
void Start() {}

void FrameDone() {}
} // namespace Platform
