// Tests of the web edition's own platform code, under node: the sounds unpacked from the
// package's Ogg Vorbis into the WAV files the game reads (and what happens to a file that
// cannot be), the score folder's loading where the browser keeps no data (node has no
// IndexedDB), and the desktop size the game is given.
#include "media/SoundFilesWeb.h"
#include "scores/ScorePath.h"
#include "scores/ScorePathWeb.h"

#include "GameFixture.h"

#include <SDL_mixer.h>
#include <emscripten/html5.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
    {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

struct UnpackedSound
{
    const char* name;
    std::uint32_t frames; // as the native baker wrote the WAV
};

class SoundFilesTest : public testing::Test
{
protected:
    void SetUp() override { StartHeadlessFramework(); }

    TempDir m_dir;
};

// Every sound of the package comes back as 16-bit stereo PCM at 44.1 kHz of its original
// length to the sample, which SDL_mixer loads as the game does (music and effect).
TEST_F(SoundFilesTest, UnpacksEachSoundOfThePackageToItsOriginalPcm)
{
    const UnpackedSound sounds[] = {
        {"boing", 35280}, {"fail", 26460}, {"success", 35280}, {"sound", 2116800}};
    for (const UnpackedSound& sound : sounds)
    {
        SCOPED_TRACE(sound.name);
        const std::string wav = m_dir.Path() + "/" + sound.name + ".wav";
        ASSERT_TRUE(SoundFiles::WavFromOgg(std::string("Sound/") + sound.name + ".ogg", wav));
        const std::vector<std::uint8_t> bytes = ReadFile(wav);
        ASSERT_EQ(bytes.size(), 44u + sound.frames * 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Le(bytes, 20, 2), 1u);      // PCM
        EXPECT_EQ(Le(bytes, 22, 2), 2u);      // stereo
        EXPECT_EQ(Le(bytes, 24, 4), 44100u);  // rate
        EXPECT_EQ(Le(bytes, 28, 4), 176400u); // bytes a second
        EXPECT_EQ(Le(bytes, 32, 2), 4u);      // bytes a frame
        EXPECT_EQ(Le(bytes, 34, 2), 16u);     // bits a sample
        EXPECT_EQ(Le(bytes, 40, 4), sound.frames * 4u);

        Mix_Music* music = Mix_LoadMUS(wav.c_str());
        EXPECT_NE(music, nullptr) << Mix_GetError();
        Mix_FreeMusic(music);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(wav.c_str(), "rb"), 1);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        EXPECT_EQ(chunk->alen, sound.frames * 4u);
        Mix_FreeChunk(chunk);
    }
}

// A file that is missing or no Ogg Vorbis is reported and leaves no WAV behind, so that the
// game's own loading reports the sound as missing.
TEST_F(SoundFilesTest, AFileThatCannotBeUnpackedIsReportedAndLeavesNothing)
{
    const std::string broken = m_dir.Path() + "/broken.ogg";
    std::ofstream(broken, std::ios::binary) << "OggS but nothing after it";
    for (const std::string& ogg : {broken, m_dir.Path() + "/missing.ogg"})
    {
        SCOPED_TRACE(ogg);
        const std::string wav = m_dir.Path() + "/out.wav";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SoundFiles::WavFromOgg(ogg, wav));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Konnte Sound-Datei nicht entpacken!\nFehler: " + ogg + "\n");
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

// A folder: each .ogg becomes a .wav beside it, other files stay as they are, a broken
// one is left out and counted out.
TEST_F(SoundFilesTest, UnpacksTheOggFilesOfAFolderAndLeavesTheRest)
{
    const std::string folder = m_dir.Path();
    std::filesystem::copy_file("Sound/fail.ogg", folder + "/fail.ogg");
    std::ofstream(folder + "/broken.ogg", std::ios::binary) << "not Vorbis";
    std::ofstream(folder + "/notes.txt") << "kept";

    testing::internal::CaptureStderr();
    EXPECT_EQ(SoundFiles::UnpackFolder(folder), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Konnte Sound-Datei nicht entpacken!\nFehler: " + folder + "/broken.ogg\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/fail.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/broken.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/notes.wav"));
    EXPECT_EQ(SoundFiles::UnpackFolder(folder + "/missing"), 0);
}

// Where the browser keeps no data for the page, loading the score folder is reported as a
// database failure and fails; the score folder is still made (in memory), so the visit has
// its table; saving afterwards is silent (there is nothing to save to), and the database's
// path is still the web edition's one.
TEST(ScorePathWebTest, ABrowserWithoutStorageIsReportedAndNothingIsSaved)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ScorePath::LoadSavedFolder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Datenbankfehler: IndexedDB fehlt\n"
              "Fehler: Highscores werden in diesem Browser nicht gespeichert\n");

    EXPECT_TRUE(std::filesystem::is_directory("/appdata/Quorbel/score"));

    testing::internal::CaptureStderr();
    ScorePath::Persist();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::string path;
    ASSERT_TRUE(ScorePath::DatabasePath(path));
    EXPECT_EQ(path, "/appdata/Quorbel/score/scores.db");
}

// The game's desktop in the browser is its own 800 by 600 screen (the page scales the
// canvas): the web platform's answer, not emscripten's, which would read the screen.
TEST(WebDesktopTest, TheDesktopIsTheGamesScreen)
{
    int width = 0;
    int height = 0;
    emscripten_get_screen_size(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}
} // namespace
