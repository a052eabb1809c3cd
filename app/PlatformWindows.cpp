// Platform on Windows: the shortcuts start the game in its install folder, and the loop runs
// its frames back to back, so there is nothing to do.
#include "app/Platform.h"

namespace Platform
{
void Start() {}

void FrameDone() {}
} // namespace Platform
