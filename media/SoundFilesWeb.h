// The web edition's sounds: the page's data package carries them as Ogg Vorbis
// (Sound/<name>.ogg, a tenth of the size), and the start unpacks each into the PCM WAV file
// the game reads (Sound/<name>.wav), with the Vorbis decoder that SDL_mixer carries. A WAV
// name cannot simply hold the Ogg data: SDL_mixer takes a music file named .wav for WAV.
#pragma once

#include <string>

namespace SoundFiles
{
// Decodes the Ogg Vorbis file `oggPath` and writes it as a 16-bit PCM WAV file `wavPath`
// (same channels and rate). False, with a report on the error stream, when the file cannot
// be read or decoded or the WAV cannot be written; nothing is left at `wavPath` then.
bool WavFromOgg(const std::string& oggPath, const std::string& wavPath);

// Unpacks every "<name>.ogg" in `folder` into "<name>.wav" beside it. Returns how many
// files were unpacked; a file that fails is reported and left out, so that the game's own
// loading reports the missing sound as it does on a desktop.
int UnpackFolder(const std::string& folder);
} // namespace SoundFiles
