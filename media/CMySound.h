// CMySound: the sound service. It opens the audio device through SDL2_mixer and owns the
// background music and the three effects: a boing when an apple reaches a horse, a success
// sound for every apple answered and a fail sound for a wrong answer.
#pragma once

#include "app/TSingleton.h"

#include <SDL_mixer.h>

#include <string>

class CMySound : public TSingleton<CMySound>
{
public:
    // The slots Load fills.
    enum SoundType
    {
        ST_MUSIC = 1,
        ST_BOING = 2,
        ST_SUCCESS = 3,
        ST_FAIL = 4
    };

    // Opens the audio device; false (after its own "Datei fehlt" box) when it cannot.
    bool Init();
    // Fills one slot; a sound that cannot be loaded ends the program.
    bool Load(const std::string& fileName, int type);
    // Plays a loaded effect once on the first free channel; an empty slot plays nothing.
    void Play(Mix_Chunk* chunk);
    // Stops the music, frees the sounds and closes the device.
    void Close();

    int m_frequency = 44100;
    Uint16 m_format = AUDIO_S16SYS;
    int m_channels = 2;
    int m_chunkSize = 4096;
    Mix_Music* m_music = nullptr;
    Mix_Chunk* m_boing = nullptr;
    Mix_Chunk* m_success = nullptr;
    Mix_Chunk* m_fail = nullptr;
};
