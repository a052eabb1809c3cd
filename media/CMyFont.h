// CMyFont: the font service. It owns "fonts/FreeSans.ttf" opened at 12 points (apples,
// score, highscore rows), 18 points (the player's name) and 40 points (the answer Üben shows
// after a miss). The framework opens and closes it.
#pragma once

#include "app/TSingleton.h"

#include <SDL_ttf.h>

#include <string>

class CMyFont : public TSingleton<CMyFont>
{
public:
    // Opens the file at its sizes; a font that cannot be opened ends the program.
    bool Load(const std::string& fileName);
    // Closes the fonts (where open) and shuts SDL_ttf down.
    void Close();

    // Renders text bold in opaque white with the blended renderer; nullptr on failure.
    // Latin-1 for the game's own texts, UTF-8 for what the player typed.
    static SDL_Surface* RenderBold(TTF_Font* font, const char* text);
    static SDL_Surface* RenderBoldUtf8(TTF_Font* font, const char* text);

    TTF_Font* m_smallFont = nullptr;
    TTF_Font* m_largeFont = nullptr;
    TTF_Font* m_lessonFont = nullptr;
    int m_smallSize = 12;
    int m_largeSize = 18;
    int m_lessonSize = 40;
    bool m_loaded = false;
};
