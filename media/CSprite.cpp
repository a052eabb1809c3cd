// CSprite: loading a BMP picture or sprite sheet and blitting it, whole or one frame, onto
// its target surface.
#include "media/CSprite.h"

#include "app/ShowError.h"

namespace
{
// Reports a bitmap that cannot be used and ends the program.
[[noreturn]] void FailLoading(const std::string& fileName, const char* detail)
{
    char message[1024];
    SDL_snprintf(message, sizeof(message), "Fehler beim Laden der Bitmap: %s", fileName.c_str());
    ShowError(message, detail, false);
    ExitAfterFatalError();
}
} // namespace

void CSprite::Load(const std::string& fileName)
{
    m_surface = SDL_LoadBMP_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
    if (m_surface == nullptr)
    {
        FailLoading(fileName, SDL_GetError());
    }
    m_dest = {0, 0, m_surface->w, m_surface->h};
}

void CSprite::LoadSheet(const std::string& fileName, int frameCount, int frameWidth,
                        int frameHeight)
{
    Load(fileName);
    m_frameCount = frameCount;
    m_frameWidth = frameWidth;
    m_src.w = frameWidth;
    m_frameHeight = frameHeight;
    m_src.h = frameHeight;
    m_framesPerRow = frameWidth > 0 ? m_surface->w / frameWidth : 0;
    // A sheet of frames narrower than one frame could not be drawn by frame at all.
    if (frameCount > 0 && m_framesPerRow <= 0)
    {
        SDL_FreeSurface(m_surface);
        m_surface = nullptr;
        FailLoading(fileName, "Bild ist schmaler als ein Einzelbild");
    }
}

void CSprite::SetColorKey()
{
    SDL_SetColorKey(m_surface, SDL_TRUE, SDL_MapRGB(m_surface->format, 255, 0, 255));
}

void CSprite::SetTranslucent(Uint8 alpha)
{
    SDL_SetSurfaceBlendMode(m_surface, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(m_surface, alpha);
}

void CSprite::Draw()
{
    SDL_UpperBlit(m_surface, nullptr, m_target, &m_dest);
}

void CSprite::DrawFrame(float frame)
{
    if (m_framesPerRow <= 0)
    {
        return;
    }
    const int n = static_cast<int>(frame);
    m_src.x = m_frameWidth * (n % m_framesPerRow);
    m_src.y = m_frameHeight * (n / m_framesPerRow);
    SDL_UpperBlit(m_surface, &m_src, m_target, &m_dest);
}
