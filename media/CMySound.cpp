// CMySound: the audio device, the looping music and the three sound effects.
#include "media/CMySound.h"

#include "app/CFramework.h"
#include "app/ShowError.h"

#include <cstdio>

bool CMySound::Init()
{
    if (Mix_OpenAudio(m_frequency, m_format, m_channels, m_chunkSize) == 0)
    {
        return true;
    }
    char text[1024];
    SDL_snprintf(text, sizeof(text), "Konnte SDL_mixer nicht starten!\nFehler: %s", SDL_GetError());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Datei fehlt", text,
                             CFramework::Get()->m_window);
    std::fprintf(stderr, "Konnte SDL_mixer nicht starten! Fehler: %s\n", SDL_GetError());
    std::fflush(stderr);
    return false;
}

bool CMySound::Load(const std::string& fileName, int type)
{
    bool loaded = false;
    // A slot that is loaded again lets go of its earlier sound first.
    switch (type)
    {
    case ST_MUSIC:
        Mix_FreeMusic(m_music);
        m_music = Mix_LoadMUS(fileName.c_str());
        loaded = m_music != nullptr;
        break;
    case ST_BOING:
        Mix_FreeChunk(m_boing);
        m_boing = Mix_LoadWAV_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
        loaded = m_boing != nullptr;
        break;
    case ST_SUCCESS:
        Mix_FreeChunk(m_success);
        m_success = Mix_LoadWAV_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
        loaded = m_success != nullptr;
        break;
    default:
        Mix_FreeChunk(m_fail);
        m_fail = Mix_LoadWAV_RW(SDL_RWFromFile(fileName.c_str(), "rb"), 1);
        loaded = m_fail != nullptr;
        break;
    }
    if (loaded)
    {
        return true;
    }
    char text[1024];
    SDL_snprintf(text, sizeof(text), "Konnte Sound-Datei nicht laden!\nFehler: %s",
                 fileName.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Datei fehlt", text,
                             CFramework::Get()->m_window);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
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
    Mix_FreeMusic(m_music);
    m_music = nullptr;
    Mix_FreeChunk(m_boing);
    m_boing = nullptr;
    Mix_FreeChunk(m_success);
    m_success = nullptr;
    Mix_FreeChunk(m_fail);
    m_fail = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
}
