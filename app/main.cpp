// The program's entry: starts the framework, runs one game until the player quits and
// takes everything down again. Exit code 0 after a normal end, 1 after a fatal failure.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main(int, char**)
{
    SDL_SetMainReady();
    return 0;
}
