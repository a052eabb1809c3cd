// CSprite: loading a BMP picture or sprite sheet and blitting it, whole or one frame, onto
// its target surface.
//
// A blit between two pixel formats converts every pixel, every frame; one between equal
// formats copies. So a bitmap is converted once, when it is loaded, to its target's format;
// a colour-keyed sprite of that format is also run-length encoded (SDL_RLEACCEL), so that a
// blit skips the transparent runs and copies the others; and a translucent sprite is kept
// without an alpha channel (as the 24-bit bitmap was): SDL then blends it with the surface
// alpha through the same routine as the bitmap, to the same pixels, instead of through its
// generic per-pixel-alpha path. A sprite without a target is left as it was loaded.
#include "media/CSprite.h"

#include "app/ShowError.h"

namespace
{
// Replaces the surface with its copy in another pixel format; when no copy can be made,
// the sprite keeps the surface it has (slower to draw, the same on screen).
void ConvertTo(SDL_Surface*& surface, Uint32 format)
{
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    if (converted != nullptr)
    {
        SDL_FreeSurface(surface);
        surface = converted;
    }
}

bool HasTargetFormat(const SDL_Surface* surface, const SDL_Surface* target)
{
    return target != nullptr && surface->format->format == target->format->format;
}

// The surface in the same colour layout without an alpha channel (keeping its colour key),
// for blending by the surface alpha alone.
void DropAlphaChannel(SDL_Surface*& surface)
{
    const SDL_PixelFormat* format = surface->format;
    const Uint32 opaque =
        SDL_MasksToPixelFormatEnum(32, format->Rmask, format->Gmask, format->Bmask, 0);
    if (opaque == SDL_PIXELFORMAT_UNKNOWN)
    {
        return;
    }
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(surface, &key) == 0;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(key, format, &r, &g, &b);
    // The copy is made of the bare pixels: a key carried into the conversion would be
    // turned into alpha.
    SDL_SetSurfaceRLE(surface, 0);
    SDL_SetColorKey(surface, SDL_FALSE, 0);
    ConvertTo(surface, opaque);
    if (keyed)
    {
        SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, r, g, b));
    }
}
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
    // Converted before any key is set: the bitmap has no alpha, so neither has the copy's
    // picture (every pixel opaque) and no blending is switched on.
    if (m_target != nullptr)
    {
        ConvertTo(m_surface, m_target->format->format);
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
    // SDL run-length encodes the sprite at its first blit, when it has the target's format.
    const int rle = HasTargetFormat(m_surface, m_target) ? SDL_RLEACCEL : 0;
    SDL_SetColorKey(m_surface, SDL_TRUE | rle, SDL_MapRGB(m_surface->format, 255, 0, 255));
}

void CSprite::SetTranslucent(Uint8 alpha)
{
    if (m_target != nullptr && m_surface->format->Amask != 0)
    {
        DropAlphaChannel(m_surface);
    }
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
