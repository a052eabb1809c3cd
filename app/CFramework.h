// CFramework: the video service and the keeper of SDL's lifetime. It owns the full-screen
// window, the renderer, the 800 by 600 screen surface every picture is drawn into, the
// streaming texture that carries it to the window, the two mouse cursors and the start
// button's window rectangle. Init brings up SDL, sound and fonts in a fixed order; Quit
// takes every service down again.
#pragma once

#include "app/TSingleton.h"

#include <SDL.h>

class CFramework : public TSingleton<CFramework>
{
public:
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;

    // Starts everything; false when a step failed (the failure has been reported).
    bool Init();
    // Shuts down cursors, sound, fonts and SDL. Safe to call more than once.
    void Quit();
    // Copies the finished screen surface through the texture to the window.
    void Present();

    // The steps of Init, in the order Init runs them. The tests run the headless ones alone.
    bool InitVideo();         // SDL, window, renderer, screen surface, texture, key state
    bool InitAudioAndFonts(); // audio device, SDL_ttf, the font at both sizes
    void InitStartButton();   // the start button's window rectangle from the desktop size
    int InitCursors();        // 0 on success, 1 to 4 for the failing cursor step

    SDL_Surface* m_screen = nullptr;
    SDL_Surface* m_handCursorImage = nullptr;
    SDL_Surface* m_arrowCursorImage = nullptr;
    SDL_Texture* m_texture = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Window* m_window = nullptr;
    const Uint8* m_keyState = nullptr;
    SDL_Rect m_displayRect{0, 0, 0, 0};
    SDL_Rect m_startButton{0, 0, 0, 0};
    SDL_Cursor* m_arrowCursor = nullptr;
    SDL_Cursor* m_handCursor = nullptr;
};
