// CSprite: loading a BMP picture or sprite sheet and blitting it, whole or one frame, onto
// its target surface.
//
// A blit between two pixel formats converts every pixel, every frame; one between equal
// formats copies. So a bitmap is converted once, when it is loaded, to its target's format.
// A colour-keyed sprite of that format is also run-length encoded (SDL_RLEACCEL), so that a
// blit skips the transparent runs and copies the others; a keyed sheet gets each frame as
// an encoded surface of its own. A translucent sprite is kept without an alpha channel (as
// the 24-bit bitmap was), and a keyed one is blended here, with the arithmetic of SDL's own
// keyed surface-alpha blit but four pixels at a time (eight where the processor has AVX2).
// An opaque sprite of the target's format is copied here row by row: SDL copies large
// aligned blits with stores that bypass the cache, so the screen it has just written would
// be read back from memory by every later blit of the frame and by the upload to the
// window. A sprite without a target is left as it was loaded. What is drawn stays the same
// to the pixel (tests/unit/PixelIdentityTest).
#include "media/CSprite.h"

#include "app/Release.h"
#include "app/ShowError.h"

#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUORBEL_WIDE_BLEND 1
#include <immintrin.h>
#endif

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

// ---------------------------------------------------------------------------------------
// Keyed blending with a surface alpha, XRGB8888 onto ARGB8888. SDL blends such a sprite
// one pixel at a time through its generic routine; this gives the very same pixels:
//   colour:  d + (s - d) * a / 255, the division truncated toward zero;
//   alpha:   a + dA - a * dA / 255;
// pixels equal to the colour key are left alone. For 0 <= x <= 255 and 0 <= a <= 255,
// x * a / 255 == (x * ceil(a * 65536 / 255)) >> 16: the factor overshoots by less than one
// part in 65536, which lifts x * a / 255 by less than 255 / 65536, and the fraction of
// x * a / 255 is at most 254 / 255, so it never reaches the next whole number.

Uint32 BlendChannel(Uint32 s, Uint32 d, Uint32 a)
{
    return s >= d ? d + (s - d) * a / 255 : d - (d - s) * a / 255;
}

Uint32 BlendPixel(Uint32 s, Uint32 d, Uint32 a)
{
    const Uint32 dA = d >> 24;
    return ((a + dA - a * dA / 255) << 24) |
           (BlendChannel((s >> 16) & 0xFF, (d >> 16) & 0xFF, a) << 16) |
           (BlendChannel((s >> 8) & 0xFF, (d >> 8) & 0xFF, a) << 8) |
           BlendChannel(s & 0xFF, d & 0xFF, a);
}

#ifdef __SSE2__
// The colours of two pixels, unpacked to 16-bit lanes: d moved toward s by |s - d| * a / 255.
__m128i BlendColours(__m128i s, __m128i d, __m128i factor)
{
    const __m128i distance = _mm_or_si128(_mm_subs_epu16(s, d), _mm_subs_epu16(d, s));
    const __m128i step = _mm_mulhi_epu16(distance, factor);
    const __m128i down = _mm_cmpgt_epi16(d, s); // all ones where the colour falls
    return _mm_add_epi16(d, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}
#endif

// Blends pixels from x on, four at a time, then one at a time.
void BlendRowFrom(int x, const Uint32* src, Uint32* dst, int width, Uint32 key, Uint32 a)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<short>((a * 65536 + 254) / 255));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(a));
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    for (; x + 4 <= width; x += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i colours = _mm_packus_epi16(
            BlendColours(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), factor),
            BlendColours(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), factor));
        // The alphas, one in each 32-bit lane (the upper 16 bits stay zero).
        const __m128i dA = _mm_srli_epi32(d, 24);
        const __m128i coverage =
            _mm_sub_epi32(_mm_add_epi32(alpha, dA), _mm_mulhi_epu16(dA, factor));
        const __m128i blended =
            _mm_or_si128(_mm_and_si128(colours, colourBits), _mm_slli_epi32(coverage, 24));
        const __m128i keyed = _mm_cmpeq_epi32(s, keys);
        const __m128i out = _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
    }
#endif
    for (; x < width; ++x)
    {
        if (src[x] != key)
        {
            dst[x] = BlendPixel(src[x], dst[x], a);
        }
    }
}

#ifdef QUORBEL_WIDE_BLEND
// The same arithmetic eight pixels at a time, for processors with AVX2.
__attribute__((target("avx2"))) __m256i BlendColoursWide(__m256i s, __m256i d, __m256i factor)
{
    const __m256i distance = _mm256_or_si256(_mm256_subs_epu16(s, d), _mm256_subs_epu16(d, s));
    const __m256i step = _mm256_mulhi_epu16(distance, factor);
    const __m256i down = _mm256_cmpgt_epi16(d, s);
    return _mm256_add_epi16(d, _mm256_sub_epi16(_mm256_xor_si256(step, down), down));
}

__attribute__((target("avx2"))) void BlendRowWide(const Uint32* src, Uint32* dst, int width,
                                                  Uint32 key, Uint32 a)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16(static_cast<short>((a * 65536 + 254) / 255));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(a));
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
        // Unpacking and packing work within each 128-bit half, so the pixels keep their places.
        const __m256i colours = _mm256_packus_epi16(
            BlendColoursWide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), factor),
            BlendColoursWide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), factor));
        const __m256i dA = _mm256_srli_epi32(d, 24);
        const __m256i coverage =
            _mm256_sub_epi32(_mm256_add_epi32(alpha, dA), _mm256_mulhi_epu16(dA, factor));
        const __m256i blended =
            _mm256_or_si256(_mm256_and_si256(colours, colourBits), _mm256_slli_epi32(coverage, 24));
        const __m256i keyed = _mm256_cmpeq_epi32(s, keys);
        const __m256i out =
            _mm256_or_si256(_mm256_and_si256(keyed, d), _mm256_andnot_si256(keyed, blended));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out);
    }
    BlendRowFrom(x, src, dst, width, key, a);
}
#endif

void BlendRow(const Uint32* src, Uint32* dst, int width, Uint32 key, Uint32 a)
{
#ifdef QUORBEL_WIDE_BLEND
    if (CSprite::s_wideBlend)
    {
        BlendRowWide(src, dst, width, key, a);
        return;
    }
#endif
    BlendRowFrom(0, src, dst, width, key, a);
}

// The sprites this file blends itself: keyed, blended by a surface alpha alone, XRGB8888
// onto an ARGB8888 target that needs no lock.
bool BlendsHere(SDL_Surface* surface, const SDL_Surface* target, Uint32& key, Uint8& alpha)
{
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    return target != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888 &&
           target->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(target) &&
           !SDL_MUSTLOCK(surface) && SDL_GetColorKey(surface, &key) == 0 &&
           SDL_GetSurfaceBlendMode(surface, &mode) == 0 && mode == SDL_BLENDMODE_BLEND &&
           SDL_GetSurfaceAlphaMod(surface, &alpha) == 0 && alpha > 0 && alpha < 255 &&
           SDL_GetSurfaceColorMod(surface, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255;
}

// The sprites this file copies itself: no key, no blending, no colour or alpha
// modulation, 32-bit pixels of the target's format, neither surface in need of a lock.
bool CopiesHere(SDL_Surface* surface, const SDL_Surface* target)
{
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 alpha = 0;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    return target != nullptr && surface->format->format == target->format->format &&
           surface->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(target) && !SDL_MUSTLOCK(surface) &&
           !SDL_HasColorKey(surface) && SDL_GetSurfaceBlendMode(surface, &mode) == 0 &&
           mode == SDL_BLENDMODE_NONE && SDL_GetSurfaceAlphaMod(surface, &alpha) == 0 &&
           alpha == 255 && SDL_GetSurfaceColorMod(surface, &r, &g, &b) == 0 && r == 255 &&
           g == 255 && b == 255;
}

void CopyRow(const Uint32* src, Uint32* dst, int width, Uint32, Uint32)
{
    std::memcpy(dst, src, static_cast<std::size_t>(width) * sizeof(Uint32));
}

// Draws the whole surface at dest like SDL_UpperBlit: clipped to the target's clip
// rectangle, with the rectangle actually drawn written back into dest; each row by drawRow.
template <typename DrawRow>
void DrawWhole(SDL_Surface* surface, SDL_Surface* target, SDL_Rect& dest, DrawRow drawRow,
               Uint32 key, Uint8 a)
{
    const SDL_Rect wanted{dest.x, dest.y, surface->w, surface->h};
    SDL_Rect drawn;
    if (SDL_IntersectRect(&wanted, &target->clip_rect, &drawn) == SDL_FALSE)
    {
        // As SDL leaves it: moved onto the clip rectangle's left and top edges, empty.
        dest.x = SDL_max(dest.x, target->clip_rect.x);
        dest.y = SDL_max(dest.y, target->clip_rect.y);
        dest.w = dest.h = 0;
        return;
    }
    const int srcX = drawn.x - wanted.x;
    const int srcY = drawn.y - wanted.y;
    const int w = drawn.w;
    const int h = drawn.h;
    dest = drawn;
    for (int row = 0; row < h; ++row)
    {
        const auto* src = reinterpret_cast<const Uint32*>(
                              static_cast<const Uint8*>(surface->pixels) +
                              static_cast<std::ptrdiff_t>(srcY + row) * surface->pitch) +
                          srcX;
        auto* dst =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                      static_cast<std::ptrdiff_t>(dest.y + row) * target->pitch) +
            dest.x;
        drawRow(src, dst, w, key, a);
    }
}
} // namespace

#ifdef QUORBEL_WIDE_BLEND
// Asked of the processor, not of SDL: this runs before main, while the installed game still
// holds the games group, and SDL's first call of any function may load a library that an
// environment variable names (SDL_DYNAMIC_API).
bool CSprite::s_wideBlend = __builtin_cpu_supports("avx2");
#else
bool CSprite::s_wideBlend = false;
#endif

CSprite::~CSprite()
{
    FreeFrames();
}

void CSprite::Load(const std::string& fileName)
{
    FreeFrames();
    m_surface = SDL_LoadBMP_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
    if (m_surface == nullptr)
    {
        FailLoadingBitmap(fileName, SDL_GetError());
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
        FailLoadingBitmap(fileName, "Bild ist schmaler als ein Einzelbild");
    }
}

void CSprite::SetColorKey()
{
    // SDL run-length encodes the sprite at its first blit, when it has the target's format.
    const bool encode = HasTargetFormat(m_surface, m_target);
    SDL_SetColorKey(m_surface, encode ? (SDL_TRUE | SDL_RLEACCEL) : SDL_TRUE,
                    SDL_MapRGB(m_surface->format, 255, 0, 255));
    if (encode && m_frameCount > 0)
    {
        CutFrames();
    }
}

void CSprite::SetTranslucent(Uint8 alpha)
{
    FreeFrames();
    if (m_target != nullptr && m_surface->format->Amask != 0)
    {
        DropAlphaChannel(m_surface);
    }
    SDL_SetSurfaceBlendMode(m_surface, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(m_surface, alpha);
}

void CSprite::Draw()
{
    Uint32 key = 0;
    Uint8 alpha = 0;
    if (BlendsHere(m_surface, m_target, key, alpha))
    {
        DrawWhole(m_surface, m_target, m_dest, BlendRow, key, alpha);
        return;
    }
    if (CopiesHere(m_surface, m_target))
    {
        DrawWhole(m_surface, m_target, m_dest, CopyRow, 0, 0);
        return;
    }
    SDL_UpperBlit(m_surface, nullptr, m_target, &m_dest);
}

bool CSprite::CoversTarget() const
{
    if (m_surface == nullptr || m_target == nullptr || m_frameCount > 0)
    {
        return false;
    }
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    const SDL_Rect picture{m_dest.x, m_dest.y, m_surface->w, m_surface->h};
    const SDL_Rect whole{0, 0, m_target->w, m_target->h};
    SDL_Rect covered;
    return !SDL_HasColorKey(m_surface) && SDL_GetSurfaceBlendMode(m_surface, &mode) == 0 &&
           mode == SDL_BLENDMODE_NONE &&
           SDL_IntersectRect(&picture, &whole, &covered) == SDL_TRUE && covered.x == 0 &&
           covered.y == 0 && covered.w == whole.w && covered.h == whole.h;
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
    // A frame of its own is drawn whole; it clips at the target's edges exactly as the
    // frame's rectangle of the sheet would.
    if (m_surface == m_framesOf && n >= 0 && n < static_cast<int>(m_frames.size()))
    {
        SDL_UpperBlit(m_frames[static_cast<std::size_t>(n)], nullptr, m_target, &m_dest);
        return;
    }
    SDL_UpperBlit(m_surface, &m_src, m_target, &m_dest);
}

void CSprite::CutFrames()
{
    FreeFrames();
    const int rows = m_frameHeight > 0 ? m_surface->h / m_frameHeight : 0;
    const int count = m_framesPerRow * rows;
    if (count <= 1 || SDL_LockSurface(m_surface) != 0)
    {
        return;
    }
    Uint32 key = 0;
    SDL_GetColorKey(m_surface, &key);
    const int bytesPerPixel = m_surface->format->BytesPerPixel;
    const std::size_t rowBytes = static_cast<std::size_t>(m_frameWidth) * bytesPerPixel;
    bool complete = true;
    for (int n = 0; n < count && complete; ++n)
    {
        SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, m_frameWidth, m_frameHeight,
                                                          m_surface->format->BitsPerPixel,
                                                          m_surface->format->format);
        complete = cut != nullptr;
        if (complete)
        {
            const auto* from =
                static_cast<const Uint8*>(m_surface->pixels) +
                static_cast<std::ptrdiff_t>(n / m_framesPerRow) * m_frameHeight * m_surface->pitch +
                static_cast<std::ptrdiff_t>(n % m_framesPerRow) * rowBytes;
            for (int y = 0; y < m_frameHeight; ++y)
            {
                std::memcpy(static_cast<Uint8*>(cut->pixels) +
                                static_cast<std::ptrdiff_t>(y) * cut->pitch,
                            from + static_cast<std::ptrdiff_t>(y) * m_surface->pitch, rowBytes);
            }
            // A new surface with an alpha channel would blend by it; the sheet copies.
            SDL_SetSurfaceBlendMode(cut, SDL_BLENDMODE_NONE);
            SDL_SetColorKey(cut, SDL_TRUE | SDL_RLEACCEL, key);
            m_frames.push_back(cut);
        }
    }
    SDL_UnlockSurface(m_surface);
    if (!complete)
    {
        FreeFrames(); // drawn from the sheet, as before
        return;
    }
    m_framesOf = m_surface;
}

void CSprite::FreeFrames()
{
    for (SDL_Surface* frame : m_frames)
    {
        SDL_FreeSurface(frame);
    }
    m_frames.clear();
    m_framesOf = nullptr;
}

void FailLoadingBitmap(const std::string& fileName, const char* detail)
{
    char message[1024];
    SDL_snprintf(message, sizeof(message), "Fehler beim Laden der Bitmap: %s", fileName.c_str());
    ShowError(message, detail, false);
    ExitAfterFatalError();
}

void DeleteSprite(CSprite*& sprite)
{
    Release(sprite,
            [](CSprite* held)
            {
                SDL_FreeSurface(held->m_surface);
                delete held;
            });
}

void FreeSurface(SDL_Surface*& surface)
{
    Release(surface, SDL_FreeSurface);
}
