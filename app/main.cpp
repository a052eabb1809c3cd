// The program's entry: starts the framework, runs one game until the player quits and
// takes everything down again in a fixed order. Exit code 0 after a normal end; every
// fatal failure ends the process with 1 where it happens. On Windows SDL_main.h renames this
// `main` to `SDL_main`, which the SDL2main library's WinMain calls after SDL_SetMainReady.
#include "app/CFramework.h"
#include "app/Platform.h"
#include "game/CGame.h"

#include <cstdlib>

int main(int /*argc*/, char** /*argv*/)
{
    Platform::Start();
    SDL_SetMainReady();
    if (!CFramework::Get()->Init())
    {
        CFramework::Get()->Quit();
        std::exit(1);
    }
    {
        CGame game;
        game.Init();
        game.Run();
        game.Free();
        CFramework::Get()->Quit();
        CFramework::Del();
    }
    return 0;
}
