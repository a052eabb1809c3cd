// Where the start button of the 800 by 600 picture lies on the desktop, in window pixels.
// The renderer scales the picture to the desktop keeping 4:3, with bars left and right on
// wide desktops and at the top and bottom on narrow ones.
#pragma once

#include <SDL.h>

// The hot area of the start button (x 0.7 to 0.9, y 0.87 to 0.95 of the picture) on a
// desktop of the given size. A desktop at least as wide as 4:3 follows the single-precision
// arithmetic the game has always used, to the bit; a narrower one is letterboxed.
SDL_Rect ComputeStartButtonRect(int desktopWidth, int desktopHeight);

// Whether a window-pixel position lies strictly inside the rectangle (borders are outside).
bool IsInsideStartButton(const SDL_Rect& button, int x, int y);
