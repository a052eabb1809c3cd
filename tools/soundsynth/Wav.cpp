// RIFF WAVE writer for 16-bit PCM stereo at kSampleRate, little-endian on every host.
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace synth
{
namespace
{

// Builds the complete WAV image in memory, a 44-byte header and then interleaved left and right
// samples, and writes it in one go. The Put helpers only append, so the order of calls in WriteWav
// is the file layout.
void PutU16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

std::int16_t ToPcm(float sample)
{
    // 1.0 maps to 32767 and 0.5 to 16384, as lround rounds halves away from zero; 1.2 gives 39320,
    // which the clamp cuts to 32767.
    const long v = std::lround(static_cast<double>(sample) * 32767.0);
    return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
}

} // namespace

bool WriteWav(const std::string& path, const StereoBuffer& buffer, std::string& error)
{
    constexpr std::uint32_t kChannels = 2;
    constexpr std::uint32_t kBytesPerSample = 2;
    const std::uint64_t dataBytes =
        static_cast<std::uint64_t>(buffer.Frames()) * kChannels * kBytesPerSample;
    if (dataBytes > 0xFFFFFFF0u)
    {
        error = "sound too long for a WAV file";
        return false;
    }

    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: one frame
    // gives 40 in a 48-byte file.
    PutU32(out, static_cast<std::uint32_t>(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, kChannels);
    PutU32(out, kSampleRate);
    PutU32(out, kSampleRate * kChannels * kBytesPerSample);
    PutU16(out, kChannels * kBytesPerSample);
    PutU16(out, 8 * kBytesPerSample);
    PutTag(out, "data");
    PutU32(out, static_cast<std::uint32_t>(dataBytes));
    for (std::size_t i = 0; i < buffer.Frames(); ++i)
    {
        // The unsigned cast keeps the two's complement bits: -2 becomes 65534, stored as FE FF.
        PutU16(out, static_cast<std::uint16_t>(ToPcm(buffer.left[i])));
        PutU16(out, static_cast<std::uint16_t>(ToPcm(buffer.right[i])));
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        error = "cannot open " + path + " for writing";
        return false;
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing forces buffered bytes out, so a late write error is reported here instead of being
    // lost in the destructor.
    if (!file.flush())
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace synth
