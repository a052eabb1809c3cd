// Tests of the baked sounds in Sound/ (the music loop and the three effects) and of the
// soundsynth tool that renders them: WAV format, lengths, peaks, click-free starts and ends,
// the music's loop seam, loading through SDL2_mixer, and the tool's wrap-around rendering,
// determinism and error reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Holds the format fields as they stand in the file, unchecked, so that the tests can compare
// them. ReadWav fills it.
struct WavFile
{
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    std::uint32_t byteRate = 0;
    std::vector<std::int16_t> samples; // interleaved

    // A frame is one sample for each channel, so 176400 stereo samples are 88200 frames. The test
    // for zero channels avoids a division by zero on a record that was not filled.
    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
    // Channels alternate within a frame: in stereo, frame 3 of channel 1 is sample 3 * 2 + 1 = 7.
    // The index is not checked, so callers must stay below Frames().
    std::int16_t At(std::size_t frame, int channel) const
    {
        return samples[frame * channels + channel];
    }
};

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 0xAC44 = 44100. The top byte is made
// unsigned before the shift, since moving a set high bit into the sign of an int would not be
// portable. The caller checks that the bytes exist.
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Parses a RIFF WAVE file chunk by chunk (skipping chunks it does not need, with their pad
// bytes). Returns an empty string on success, otherwise what is wrong.
std::string ReadWav(const std::string& path, WavFile& wav)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open " + path;
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    // The size is tested first, so the two tags are read only when all 12 header bytes are there.
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return "not a RIFF WAVE file";
    // The RIFF size leaves out the tag and the size field itself, hence the 8. A truncated file or
    // one with bytes appended fails here.
    if (U32(b, 4) + 8 != b.size())
        return "RIFF size " + std::to_string(U32(b, 4)) + " does not match the file size";
    bool haveFormat = false;
    bool haveData = false;
    std::size_t at = 12;
    // A chunk header takes 8 bytes, a tag and a size; fewer bytes than that at the end are not
    // read.
    while (at + 8 <= b.size())
    {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // This check comes before any read of the body, so the reads below stay inside the buffer.
        if (body + size > b.size())
            return "chunk '" + id + "' runs past the end of the file";
        if (id == "fmt ")
        {
            // The fields used below reach up to byte 15 of the body.
            if (size < 16)
                return "fmt chunk too short";
            wav.formatTag = U16(b, body);
            wav.channels = U16(b, body + 2);
            wav.sampleRate = static_cast<int>(U32(b, body + 4));
            wav.byteRate = U32(b, body + 8);
            wav.blockAlign = U16(b, body + 12);
            wav.bitsPerSample = U16(b, body + 14);
            haveFormat = true;
        }
        else if (id == "data")
        {
            // The sample width and the frame size must be known before the data can be
            // interpreted.
            if (!haveFormat)
                return "data chunk before fmt chunk";
            if (wav.bitsPerSample != 16)
                return "not 16-bit";
            // Zero is ruled out first because the remainder would divide by it. With 4-byte
            // frames, 10 bytes of data are rejected.
            if (wav.blockAlign == 0 || size % wav.blockAlign != 0)
                return "data size is not a whole number of frames";
            wav.samples.resize(size / 2);
            // The cast restores the sign: the bytes FF FF read as 65535 and become -1.
            for (std::size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<std::int16_t>(U16(b, body + 2 * i));
            haveData = true;
        }
        // Chunks start at even offsets, so an odd size is followed by one pad byte: a body of 5
        // bytes moves on by 6.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return "fmt or data chunk missing";
    return "";
}

// Samples are widened to int before abs, so -32768 counts as 32768, which 16 bits could not hold.
int Peak(const WavFile& wav)
{
    int peak = 0;
    for (std::int16_t s : wav.samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Largest step between neighbouring frames of one channel within [first, last).
int MaxStep(const WavFile& wav, int channel, std::size_t first, std::size_t last)
{
    int step = 0;
    // Starting at first + 1 keeps both frames of each pair inside the range. A range of fewer than
    // two frames gives 0.
    for (std::size_t i = first + 1; i < last; ++i)
        step = std::max(step, std::abs(wav.At(i, channel) - wav.At(i - 1, channel)));
    return step;
}

// Root mean square over all channels together. The range must not be empty, because its length is
// the divisor.
double Rms(const WavFile& wav, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    // The squares are added as double, since a single full-scale sample already contributes about
    // 2 to the power of 30.
    for (std::size_t i = first * wav.channels; i < last * wav.channels; ++i)
        sum += static_cast<double>(wav.samples[i]) * wav.samples[i];
    return std::sqrt(sum / static_cast<double>((last - first) * wav.channels));
}

// The limits are sample values for levels below full scale: 32767 * 10^(-3/20) is about 23197, and
// -20 dB is a tenth, about 3277.
constexpr int kMusicPeakLimit = 11600;  // -9 dBFS: the music sits under the effects
constexpr int kEffectPeakLimit = 23197; // -3 dBFS
constexpr int kAudibleFloor = 3277;     // -20 dBFS: quieter than this is a broken render

// One row for each sound. The music flag chooses how SDL_mixer loads it, and both length bounds
// are inclusive.
struct SoundCase
{
    const char* name;
    const char* file;
    bool music;
    double minSeconds;
    double maxSeconds;
    int peakLimit;
};

// Test names may hold only letters, digits and underscores, so the file path cannot serve as one.
std::string SoundName(const ::testing::TestParamInfo<SoundCase>& info)
{
    return info.param.name;
}
// GoogleTest finds this by argument type and prints the path in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const SoundCase& c, std::ostream* os)
{
    *os << c.file;
}

// The music must stay in the first row: the loop tests read kSounds[0], and the effect tests start
// at kSounds + 1.
const SoundCase kSounds[] = {
    {"music", "Sound/sound.wav", true, 30.0, 60.0, kMusicPeakLimit},
    {"boing", "Sound/boing.wav", false, 0.1, 0.999, kEffectPeakLimit},
    {"success", "Sound/success.wav", false, 0.1, 0.999, kEffectPeakLimit},
    {"fail", "Sound/fail.wav", false, 0.1, 0.999, kEffectPeakLimit},
};

class AssetSoundsFile : public ::testing::TestWithParam<SoundCase>
{
protected:
    void SetUp() override
    {
        const std::string error = ReadWav(GetParam().file, m_wav);
        // A fatal failure in SetUp keeps the test body from running, so the tests never look at a
        // half-parsed file.
        ASSERT_EQ(error, "") << GetParam().file;
    }

    WavFile m_wav;
};

TEST_P(AssetSoundsFile, IsPcm44100Hz16BitStereo)
{
    EXPECT_EQ(m_wav.formatTag, 1);
    EXPECT_EQ(m_wav.sampleRate, 44100);
    EXPECT_EQ(m_wav.bitsPerSample, 16);
    EXPECT_EQ(m_wav.channels, 2);
    EXPECT_EQ(m_wav.blockAlign, 4);
    // 44100 frames of 4 bytes are 176400 bytes per second.
    EXPECT_EQ(m_wav.byteRate, 44100u * 4u);
}

TEST_P(AssetSoundsFile, LengthIsWithinBounds)
{
    EXPECT_GE(m_wav.Seconds(), GetParam().minSeconds);
    EXPECT_LE(m_wav.Seconds(), GetParam().maxSeconds);
}

TEST_P(AssetSoundsFile, PeakIsAudibleAndBelowItsLimit)
{
    const int peak = Peak(m_wav);
    EXPECT_LE(peak, GetParam().peakLimit);
    EXPECT_GE(peak, kAudibleFloor);
}

// The game opens the device with exactly these settings.
class AssetSoundsMixer : public ::testing::TestWithParam<SoundCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        // Each flag is set only after its step succeeded. TearDown also runs when SetUp fails, and
        // then undoes just what was done.
        m_sdl = true;
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 4096), 0) << Mix_GetError();
        m_mixer = true;
    }

    void TearDown() override
    {
        // Music and chunk are freed while the mixer is still open, and the mixer is closed before
        // the SDL audio subsystem it plays through.
        if (m_music != nullptr)
            Mix_FreeMusic(m_music);
        if (m_chunk != nullptr)
            Mix_FreeChunk(m_chunk);
        if (m_mixer)
            Mix_CloseAudio();
        Mix_Quit();
        if (m_sdl)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool m_sdl = false;
    bool m_mixer = false;
    Mix_Music* m_music = nullptr;
    Mix_Chunk* m_chunk = nullptr;
};

TEST_P(AssetSoundsMixer, LoadsTheWholeSound)
{
    WavFile wav;
    ASSERT_EQ(ReadWav(GetParam().file, wav), "");
    if (GetParam().music)
    {
        m_music = Mix_LoadMUS(GetParam().file);
        ASSERT_NE(m_music, nullptr) << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(m_music), MUS_WAV);
        // The tolerance of 0.01 seconds is 441 frames.
        EXPECT_NEAR(Mix_MusicDuration(m_music), wav.Seconds(), 0.01);
    }
    else
    {
        m_chunk = Mix_LoadWAV(GetParam().file);
        ASSERT_NE(m_chunk, nullptr) << Mix_GetError();
        // The device format equals the file's, so the chunk holds the file's bytes as they are.
        EXPECT_EQ(m_chunk->alen, wav.samples.size() * sizeof(std::int16_t));
    }
}

INSTANTIATE_TEST_SUITE_P(AssetSounds, AssetSoundsFile, ::testing::ValuesIn(kSounds), SoundName);
INSTANTIATE_TEST_SUITE_P(AssetSounds, AssetSoundsMixer, ::testing::ValuesIn(kSounds), SoundName);

// Effects start from silence and fade out to silence, without a jump at either end.
class AssetSoundsEffectEdges : public AssetSoundsFile
{
};

TEST_P(AssetSoundsEffectEdges, StartsAndEndsSilentWithoutClick)
{
    const std::size_t frames = m_wav.Frames();
    // Whole-number division makes this 220 frames.
    const std::size_t fiveMs = 44100 / 200;
    // Keeps the start and end windows apart, and also protects the unsigned subtractions below
    // from wrapping round on a very short file.
    ASSERT_GT(frames, 2 * fiveMs);
    const int peak = Peak(m_wav);
    for (int channel = 0; channel < m_wav.channels; ++channel)
    {
        SCOPED_TRACE("channel " + std::to_string(channel));
        // 32 is about a thousandth of full scale, so silence may carry a little rounding or dither
        // but no audible offset.
        EXPECT_LE(std::abs(m_wav.At(0, channel)), 32);
        EXPECT_LE(std::abs(m_wav.At(frames - 1, channel)), 32);
        // A click is a jump of a good part of the full swing within a sample or two.
        EXPECT_LE(MaxStep(m_wav, channel, 0, fiveMs), peak / 4);
        EXPECT_LE(MaxStep(m_wav, channel, frames - fiveMs, frames), peak / 4);
    }
}

// Skips the music row, which must not fade at its ends.
INSTANTIATE_TEST_SUITE_P(AssetSounds, AssetSoundsEffectEdges,
                         ::testing::ValuesIn(kSounds + 1, std::end(kSounds)), SoundName);

class AssetSoundsMusicLoop : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(ReadWav(kSounds[0].file, m_wav), ""); }

    WavFile m_wav;
};

// Looping plays the last frame and then the first: that step must look like any other.
TEST_F(AssetSoundsMusicLoop, SeamStepIsAnOrdinaryStep)
{
    const std::size_t frames = m_wav.Frames();
    for (int channel = 0; channel < m_wav.channels; ++channel)
    {
        SCOPED_TRACE("channel " + std::to_string(channel));
        std::vector<int> steps;
        steps.reserve(frames);
        // The seam is left out of this list, so it cannot raise the limit it is measured against.
        for (std::size_t i = 1; i < frames; ++i)
            steps.push_back(std::abs(m_wav.At(i, channel) - m_wav.At(i - 1, channel)));
        // Position of the 99th percentile: for 1000 steps it is index 990. Using it instead of the
        // largest step keeps a few sharp attacks from hiding a bad seam.
        const auto p99 = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100);
        // Only the element at p99 has to land in its sorted place, which is cheaper than sorting
        // over a million steps. The order of the list is lost, but the seam is taken from the
        // samples.
        std::nth_element(steps.begin(), p99, steps.end());
        const int seam = std::abs(m_wav.At(0, channel) - m_wav.At(frames - 1, channel));
        EXPECT_LE(seam, *p99) << "99% of the steps are at most " << *p99;
    }
}

// A loop padded with silence or faded at its ends would leave a gap on every repetition.
TEST_F(AssetSoundsMusicLoop, PlaysThroughItsEnds)
{
    const std::size_t frames = m_wav.Frames();
    const std::size_t halfSecond = 44100 / 2;
    const double whole = Rms(m_wav, 0, frames);
    // A third of the overall level, about 9.5 dB lower, leaves room for quiet passages but not for
    // a silent half second.
    EXPECT_GE(Rms(m_wav, 0, halfSecond), whole / 3);
    EXPECT_GE(Rms(m_wav, frames - halfSecond, frames), whole / 3);
}

// The tool itself, run the way the build runs it, on small sources in a temporary folder.
class AssetSoundsTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is relative, so the tests must run from the directory under which the tool was
        // built.
        ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built";
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorbel-soundsynth-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs a writable
        // buffer. Test runs side by side get separate folders.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }

    void TearDown() override
    {
        // With an error code the removal reports failure without throwing, so a leftover folder
        // does not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (m_dir / name).string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tool reads it.
        std::ofstream(path) << text;
        return path;
    }

    // Runs the tool; returns its exit status and puts what it printed into `output`.
    int Run(const std::string& kind, const std::string& source, const std::string& target,
            std::string& output)
    {
        // The quotes keep spaces in the paths from splitting them. Error output is merged into the
        // pipe, because the tests look for messages in it.
        const std::string command =
            std::string(kTool) + " " + kind + " '" + source + "' '" + target + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return -1;
        char buffer[256];
        // Output is appended, not replaced, and lines longer than the buffer arrive in pieces.
        // Reading to the end also keeps the tool from blocking on a full pipe.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        const int status = pclose(pipe);
        // Anything but a normal exit gives -1, which matches neither the 0 nor the 1 that the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr const char* kTool = "tools/soundsynth/soundsynth";
    std::filesystem::path m_dir;
};

// One bar whose last note rings on past the end: its tail must come round to the start.
TEST_F(AssetSoundsTool, WrapsRingingNotesRoundTheLoopAndRendersTheSameTwice)
{
    // At tempo 120 a beat lasts half a second, so the marimba note starts after three beats, at
    // frame 66150, and has 22050 frames before the end of the bar.
    const std::string score = Write("wrap.score", "tempo 120\nmeter 4\nbars 1\npeak -10\n"
                                                  "voice lead instrument=marimba\n"
                                                  "  r/3 C4/1 |\n"
                                                  "voice hits instrument=shaker\n"
                                                  "  x/1 r/3 |\n");
    const std::string first = (m_dir / "first.wav").string();
    const std::string second = (m_dir / "second.wav").string();
    std::string output;
    ASSERT_EQ(Run("music", score, first, output), 0) << output;
    ASSERT_EQ(Run("music", score, second, output), 0) << output;

    WavFile wav;
    ASSERT_EQ(ReadWav(first, wav), "");
    // Four beats are 2 seconds, or 2 * 44100 frames. A tail appended instead of wrapped would make
    // the file longer.
    EXPECT_EQ(wav.Frames(), 88200u); // 4 beats at 120 per minute
    // The shaker starts at frame 0 from silence, but the marimba's tail is already sounding.
    EXPECT_GT(std::abs(wav.At(1, 0)), 30);
    const int seam = std::abs(wav.At(0, 0) - wav.At(wav.Frames() - 1, 0));
    // In a short bar with sharp attacks the largest step is big, so the seam must stay within a
    // quarter of it.
    EXPECT_LE(seam, MaxStep(wav, 0, 0, wav.Frames()) / 4);

    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // A plain truth check is used so that a failure does not print both files, each over 350000
    // bytes long.
    EXPECT_TRUE(bytesA == bytesB) << "two renders of one score differ";
}

struct BadSource
{
    const char* name;
    const char* kind;
    const char* text;
    const char* message; // part of what the tool must say
};

std::string BadSourceName(const ::testing::TestParamInfo<BadSource>& info)
{
    return info.param.name;
}
void PrintTo(const BadSource& c, std::ostream* os)
{
    *os << c.kind;
}

// The tool fixture has no parameter of its own; the second base adds one, so the same folder and
// Run helper serve the table of bad sources.
class AssetSoundsToolErrors : public AssetSoundsTool,
                              public ::testing::WithParamInterface<BadSource>
{
};

TEST_P(AssetSoundsToolErrors, ReportsTheFaultAndFails)
{
    // The name matters: some expected messages begin with "bad.src:" and a line number.
    const std::string source = Write("bad.src", GetParam().text);
    const std::string target = (m_dir / "out.wav").string();
    std::string output;
    // Exactly 1 is required, so a crash does not pass as a reported error.
    EXPECT_EQ(Run(GetParam().kind, source, target, output), 1);
    EXPECT_NE(output.find(GetParam().message), std::string::npos) << output;
}

const BadSource kBadSources[] = {
    {"VoiceShorterThanLoop", "music",
     "tempo 100\nbars 1\nvoice a instrument=marimba\n C4/1 D4/1 E4/1\n",
     "lasts 3.000000 beats, the loop 4.000000"},
    {"BarLineInsideBar", "music",
     "tempo 100\nbars 2\nvoice a instrument=marimba\n C4/1 D4/2 | E4/1 F4/4\n",
     "bad.src:4: bar line inside a bar"},
    {"UnknownInstrument", "music", "bars 1\nvoice a instrument=kazoo\n C4/4\n",
     "unknown instrument 'kazoo'"},
    {"UnknownPitch", "music", "bars 1\nvoice a instrument=marimba\n H4/4\n", "not a note: 'H4/4'"},
    {"PitchForPercussion", "music", "bars 1\nvoice a instrument=kick\n C4/4\n", "plays percussion"},
    {"UnclosedGroup", "music", "bars 1\nvoice a instrument=bass\n [ C3/1 C3/1\n",
     "'[' is never closed"},
    {"UnknownVoiceSetting", "music", "bars 1\nvoice a instrument=bass volume=2\n C3/4\n",
     "unknown setting 'volume'"},
    {"EffectNumberNotANumber", "effect", "length 0.5\ntone at=0 dur=0.4 freq=loud\n",
     "bad.src:2: 'freq' needs a number"},
    {"MalformedPartials", "effect", "length 0.5\ntone at=0 dur=0.4 freq=200 partials=1:1\n",
     "partials must be"},
    {"EffectWithoutLength", "effect", "tone at=0 dur=0.4 freq=200\n", "needs 'length'"},
    {"UnknownKind", "noise", "length 0.5\n", "unknown kind 'noise'"},
};

INSTANTIATE_TEST_SUITE_P(AssetSounds, AssetSoundsToolErrors, ::testing::ValuesIn(kBadSources),
                         BadSourceName);

TEST_F(AssetSoundsTool, ReportsAMissingSource)
{
    std::string output;
    EXPECT_EQ(Run("effect", (m_dir / "absent.fx").string(), (m_dir / "out.wav").string(), output),
              1);
    EXPECT_NE(output.find("cannot open"), std::string::npos) << output;
    // A failed run must not leave a target file behind, which a build could take for a finished
    // sound.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.wav"));
}

} // namespace
