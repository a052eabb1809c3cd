// Writing a stereo buffer as a RIFF WAVE file: PCM, 44100 Hz, 16-bit, two channels.
#pragma once

#include "Dsp.h"

#include <string>

namespace synth
{

// Rounds every sample to 16 bits (clamped to the 16-bit range) and writes the file.
// On failure returns false and says why in `error`.
bool WriteWav(const std::string& path, const StereoBuffer& buffer, std::string& error);

} // namespace synth
