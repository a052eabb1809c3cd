// CMyFont: opening the game's font at its sizes and rendering bold white text.
#include "media/CMyFont.h"

#include "app/Release.h"
#include "app/ShowError.h"

namespace
{
constexpr SDL_Color kWhite{255, 255, 255, 255};
}

bool CMyFont::Load(const std::string& fileName)
{
    // Every size is tried before any result is looked at.
    m_smallFont = TTF_OpenFont(fileName.c_str(), m_smallSize);
    m_largeFont = TTF_OpenFont(fileName.c_str(), m_largeSize);
    m_lessonFont = TTF_OpenFont(fileName.c_str(), m_lessonSize);
    if (m_smallFont != nullptr && m_largeFont != nullptr && m_lessonFont != nullptr)
    {
        m_loaded = true;
        return true;
    }
    // One report covers all three sizes; its detail is SDL's most recent error, so when several
    // opens fail it describes the last failure.
    ShowError("Konnte Schriftart nicht laden!", SDL_GetError(), false);
    ExitAfterFatalError();
}

void CMyFont::Close()
{
    // The fonts must go before TTF_Quit, since TTF_CloseFont needs the library still running.
    Release(m_smallFont, TTF_CloseFont);
    Release(m_largeFont, TTF_CloseFont);
    Release(m_lessonFont, TTF_CloseFont);
    TTF_Quit();
}

// The caller owns the returned surface and frees it.
SDL_Surface* CMyFont::RenderBold(TTF_Font* font, const char* text)
{
    if (font == nullptr)
    {
        return nullptr;
    }
    // The style is stored in the font itself and outlasts this call.
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return TTF_RenderText_Blended(font, text, kWhite);
}

// Differs from RenderBold only in decoding: ü is the two bytes 0xC3 0xBC here, but the single byte
// 0xFC there.
SDL_Surface* CMyFont::RenderBoldUtf8(TTF_Font* font, const char* text)
{
    if (font == nullptr)
    {
        return nullptr;
    }
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    return TTF_RenderUTF8_Blended(font, text, kWhite);
}
