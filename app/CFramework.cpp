// CFramework: bringing SDL, the window, the screen surface, sound, fonts and cursors up in
// a fixed order, presenting each finished frame, and taking it all down again.
#include "app/CFramework.h"

#include "app/Release.h"
#include "app/ShowError.h"
#include "app/StartButton.h"
#include "assets/BakedPictures.h"
#include "media/CMyFont.h"
#include "media/CMySound.h"

namespace
{
// Loads a cursor bitmap with magenta keyed out; nullptr when the file cannot be read.
SDL_Surface* LoadCursorImage(const char* fileName)
{
    SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(fileName, "rb"), 1);
    if (image != nullptr)
    {
        SDL_SetColorKey(image, SDL_TRUE, SDL_MapRGB(image->format, 255, 0, 255));
    }
    return image;
}
} // namespace

bool CFramework::Init()
{
    m_handCursor = nullptr;
    m_arrowCursor = nullptr;
    m_handCursorImage = nullptr;
    m_arrowCursorImage = nullptr;

    if (!InitVideo() || !InitAudioAndFonts())
    {
        return false;
    }
    InitStartButton();
    return InitCursors() == 0;
}

bool CFramework::InitVideo()
{
    auto fail = [this](const char* message)
    {
        ShowError(message, SDL_GetError(), false);
        Quit();
        return false;
    };

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO) != 0)
    {
        return fail("SDL konnte nicht initialisiert werden!");
    }
    m_window = SDL_CreateWindow("Quorbel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 0, 0,
                                SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (m_window == nullptr)
    {
        return fail("Fenster konnte nicht erzeugt werden!");
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr)
    {
        return fail("Rendering Kontext konnte nicht erzeugt werden!");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(m_renderer, kScreenWidth, kScreenHeight);

    m_screen = SDL_CreateRGBSurface(0, kScreenWidth, kScreenHeight, 32, 0x00FF0000, 0x0000FF00,
                                    0x000000FF, 0xFF000000);
    // The texture is copied to the window without blending, so the screen's alpha never
    // shows; a texture without an alpha channel (XRGB) says so, and the software renderer,
    // whose window has that layout, then copies it row by row instead of pixel by pixel.
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  kScreenWidth, kScreenHeight);
    if (m_screen == nullptr || m_texture == nullptr)
    {
        return fail("Videomode konnte nicht gesetzt werden!");
    }
    m_keyState = SDL_GetKeyboardState(nullptr);
    return true;
}

bool CFramework::InitAudioAndFonts()
{
    if (!CMySound::Get()->Init())
    {
        return false;
    }
    CMyFont::Get();
    if (TTF_Init() != 0)
    {
        ShowError("Konnte SDL_ttf nicht initialisieren!", SDL_GetError(), false);
        return false;
    }
    CMyFont::Get()->Load("fonts/FreeSans.ttf");
    return true;
}

void CFramework::InitStartButton()
{
    m_displayRect = {0, 0, 0, 0};
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        ShowError("Fenstergröße konnte nicht ermittelt werden!", SDL_GetError(), true);
        return;
    }
    m_displayRect = {0, 0, mode.w, mode.h};
    m_startButton = ComputeStartButtonRect(mode.w, mode.h);
}

int CFramework::InitCursors()
{
    int handResult = 0;
    m_handCursorImage = LoadCursorImage(BakedPictures::kCurHand.file);
    if (m_handCursorImage == nullptr)
    {
        ShowError("Mouse Zeiger Bitmap \"Hand\" konnte nicht geladen werden!", SDL_GetError(),
                  false);
        handResult = 1;
    }
    else
    {
        m_handCursor = SDL_CreateColorCursor(m_handCursorImage, 24, 3);
        if (m_handCursor == nullptr)
        {
            ShowError("Mouse Zeiger \"Hand\" konnte nicht erstellt werden!", SDL_GetError(), false);
            handResult = 2;
        }
    }

    m_arrowCursorImage = LoadCursorImage(BakedPictures::kCurStd.file);
    if (m_arrowCursorImage == nullptr)
    {
        ShowError("Mouse Zeiger Bitmap \"Pfeil\" konnte nicht geladen werden!", SDL_GetError(),
                  false);
        return 3;
    }
    m_arrowCursor = SDL_CreateColorCursor(m_arrowCursorImage, 9, 6);
    if (m_arrowCursor == nullptr)
    {
        ShowError("Mouse Zeiger \"Pfeil\" konnte nicht erstellt werden!", SDL_GetError(), false);
        return 4;
    }
    SDL_SetCursor(m_arrowCursor);
    return handResult;
}

void CFramework::Quit()
{
    Release(m_handCursor, SDL_FreeCursor);
    Release(m_handCursorImage, SDL_FreeSurface);
    Release(m_arrowCursor, SDL_FreeCursor);
    Release(m_arrowCursorImage, SDL_FreeSurface);

    CMySound::Get()->Close();
    CMySound::Del();
    CMyFont::Get()->Close();
    CMyFont::Del();

    // The video objects go one by one before SDL itself, so that nothing of ours outlives
    // SDL (and a leak checker finds nothing left behind).
    Release(m_texture, SDL_DestroyTexture);
    Release(m_renderer, SDL_DestroyRenderer);
    Release(m_window, SDL_DestroyWindow);
    Release(m_screen, SDL_FreeSurface);
    SDL_Quit();
}

void CFramework::Present()
{
    if (m_texture == nullptr || m_screen == nullptr)
    {
        return;
    }
    SDL_UpdateTexture(m_texture, nullptr, m_screen->pixels, m_screen->pitch);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}
