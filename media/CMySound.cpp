// CMySound: the audio device, the looping music and the three sound effects.
#include "media/CMySound.h"

#include "app/CFramework.h"
#include "app/Release.h"
#include "app/ShowError.h"

#include <cstdio>
#include <string>

namespace
{
// The sound service's own report: a box titled "Datei fehlt" showing "<message>\nFehler:
// <detail>" (cut as every report is), then the same text on the error stream, or with
// `oneLine` the message and "Fehler: <detail>" uncut on one line. The detail is copied
// before the box: a box that cannot be shown sets SDL's error text, which the detail may be.
void ReportSoundFailure(const char* message, const char* detail, bool oneLine)
{
    const std::string cause = detail;
    const std::string text = FormatErrorText(message, cause.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Datei fehlt", text.c_str(),
                             CFramework::Get()->m_window);
    if (oneLine)
    {
        std::fprintf(stderr, "%s Fehler: %s\n", message, cause.c_str());
    }
    else
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}
} // namespace

bool CMySound::Init()
{
    if (Mix_OpenAudio(m_frequency, m_format, m_channels, m_chunkSize) == 0)
    {
        return true;
    }
    ReportSoundFailure("Konnte SDL_mixer nicht starten!", SDL_GetError(), true);
    return false;
}

bool CMySound::Load(const std::string& fileName, int type)
{
    // A slot that is loaded again lets go of its earlier sound first.
    bool loaded = false;
    if (type == ST_MUSIC)
    {
        Release(m_music, Mix_FreeMusic);
        m_music = Mix_LoadMUS(fileName.c_str());
        loaded = m_music != nullptr;
    }
    else
    {
        Mix_Chunk*& slot = type == ST_BOING ? m_boing : type == ST_SUCCESS ? m_success : m_fail;
        Release(slot, Mix_FreeChunk);
        slot = Mix_LoadWAV_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
        loaded = slot != nullptr;
    }
    if (loaded)
    {
        return true;
    }
    ReportSoundFailure("Konnte Sound-Datei nicht laden!", fileName.c_str(), false);
    ExitAfterFatalError();
}

void CMySound::Play(Mix_Chunk* chunk)
{
    if (chunk != nullptr)
    {
        Mix_PlayChannelTimed(-1, chunk, 0, -1);
    }
}

void CMySound::Close()
{
    Mix_HaltMusic();
    Release(m_music, Mix_FreeMusic);
    Release(m_boing, Mix_FreeChunk);
    Release(m_success, Mix_FreeChunk);
    Release(m_fail, Mix_FreeChunk);
    Mix_CloseAudio();
    Mix_Quit();
}
