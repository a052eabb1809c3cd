// Platform: the few places where the program's start and its frames depend on the system it
// runs on. One implementation per platform (PlatformPosix.cpp, PlatformWindows.cpp, ...),
// chosen by the build; the game calls these without knowing where it runs.
#pragma once

struct ScreenReport;

namespace Platform
{
// Called first in main, before the framework or any asset is touched: readies the process
// for the game (for example the working folder the game reads its assets from).
void Start();

// Called by the main loop after each presented frame: hands control to the system where it
// needs it back between frames. Returns false when the next frame may begin; true when the
// page around the game was just hidden (the browser may close it next): the loop then keeps
// what must not be lost and calls it again, which waits until the page is seen again.
bool FrameDone();

// Called by the main loop after a frame whose screen, name, number range or mode differs
// from the last one reported: tells whoever shows controls around the game what it shows.
void ShowScreen(const ScreenReport& report);
} // namespace Platform
