// The Windows test runner's entry: SDL's dummy drivers, so that no window and no sound
// device is needed. The tests run under Wine without an X display, where a message box
// cannot be created and returns at once instead of waiting for a click.
#define SDL_MAIN_HANDLED // the runner's own main, not SDL2main's
#include <SDL.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
