// SoundFiles: Ogg Vorbis from the page's package unpacked into the WAV files the game reads,
// decoded by stb_vorbis as compiled into SDL_mixer (its own header, from the same source,
// installed by tools/web/build-libs.sh, declares the functions with SDL_mixer's settings).
#include "media/SoundFilesWeb.h"

#include "app/ShowError.h"

#include <SDL.h>
#include <dirent.h>

// The macros must stand before the include, because the header reads them to choose what it
// declares. STB_VORBIS_HEADER_ONLY keeps the decoder's body out of this file: it is already
// compiled into SDL_mixer.
#define STB_VORBIS_SDL 1
#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#define STB_VORBIS_NO_CRT 1
#define STB_VORBIS_HEADER_ONLY 1
#include <stb_vorbis/stb_vorbis.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* kUnpackFailed = "Konnte Sound-Datei nicht entpacken!";
constexpr int kFramesPerRead = 4096;

// Shifting takes the lowest byte first whatever the machine's own byte order: 44100 (0xAC44) in 4
// bytes becomes 44 AC 00 00. Bits above `bytes` are dropped.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A canonical 44-byte RIFF header of 16-bit PCM.
std::vector<std::uint8_t> WavHeader(int channels, std::uint32_t rate, std::uint32_t dataBytes)
{
    std::vector<std::uint8_t> header;
    // Two bytes for each channel's sample: stereo gives 4, and at 44100 frames a second 176400
    // bytes a second.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 2;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes count besides
    // the data.
    PutLe(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(header, 16, 4); // the format chunk's size
    PutLe(header, 1, 2);  // PCM
    PutLe(header, static_cast<std::uint32_t>(channels), 2);
    PutLe(header, rate, 4);
    PutLe(header, rate * blockAlign, 4); // bytes a second
    PutLe(header, blockAlign, 2);
    PutLe(header, 16, 2); // bits a sample
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLe(header, dataBytes, 4);
    return header;
}

void Report(const std::string& file)
{
    ShowError(kUnpackFailed, file.c_str(), true);
}
} // namespace

namespace SoundFiles
{
bool WavFromOgg(const std::string& oggPath, const std::string& wavPath)
{
    int channels = 0;
    unsigned int rate = 0;
    SDL_RWops* input = SDL_RWFromFile(oggPath.c_str(), "rb");
    if (input == nullptr)
    {
        Report(oggPath);
        return false;
    }
    // The stream is closed here, not by stb_vorbis, which would close one it owned already
    // when opening it fails.
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_rwops(input, 0, &error, nullptr);
    std::vector<short> samples;
    bool decoded = false;
    if (vorbis != nullptr)
    {
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        std::vector<short> block(static_cast<std::size_t>(kFramesPerRead) * info.channels);
        for (;;)
        {
            // The decoder takes the room in shorts but returns frames, so the count is multiplied
            // by the channels before copying: 4096 stereo frames are 8192 shorts.
            const int frames = stb_vorbis_get_samples_short_interleaved(
                vorbis, info.channels, block.data(), static_cast<int>(block.size()));
            if (frames <= 0)
            {
                break;
            }
            samples.insert(samples.end(), block.begin(), block.begin() + frames * info.channels);
        }
        // A result of 0 frames can mean the end or an error, so the error is asked for while the
        // decoder is still open. A stream without samples counts as a failure too.
        decoded = stb_vorbis_get_error(vorbis) == 0 && !samples.empty();
        channels = info.channels;
        rate = info.sample_rate;
        stb_vorbis_close(vorbis);
    }
    SDL_RWclose(input);
    if (!decoded)
    {
        Report(oggPath);
        return false;
    }

    // The header comes first in the file and needs the data's length, so everything is decoded
    // before writing starts.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(short));
    const std::vector<std::uint8_t> header = WavHeader(channels, rate, dataBytes);
    std::FILE* output = std::fopen(wavPath.c_str(), "wb");
    bool written = output != nullptr &&
                   std::fwrite(header.data(), 1, header.size(), output) == header.size() &&
                   std::fwrite(samples.data(), 1, dataBytes, output) == dataBytes;
    // Buffered bytes may reach the file only in fclose, so its failure makes the WAV incomplete as
    // well.
    if (output != nullptr && std::fclose(output) != 0)
    {
        written = false;
    }
    if (!written)
    {
        std::remove(wavPath.c_str());
        Report(wavPath);
    }
    return written;
}

int UnpackFolder(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
    {
        return 0;
    }
    // The names are collected and the folder closed first, since WavFromOgg adds files to the same
    // folder and readdir need not cope with that predictably.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        // A file named just ".ogg" has no name to keep and is passed over. The comparison minds
        // case, so "A.OGG" is not taken.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0)
        {
            names.push_back(name.substr(0, name.size() - 4));
        }
    }
    closedir(directory);
    int unpacked = 0;
    for (const std::string& name : names)
    {
        if (WavFromOgg(folder + "/" + name + ".ogg", folder + "/" + name + ".wav"))
        {
            ++unpacked;
        }
    }
    return unpacked;
}
} // namespace SoundFiles
