// The instruments the music score can name: a marimba, a music box, a soft bass, a plucked
// string (Karplus-Strong) and two gentle percussion sounds. Each renders one note as mono
// samples that start and end at exactly zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth
{

enum class Instrument
{
    Marimba,
    MusicBox,
    Bass,
    Pluck,
    Kick,
    Shaker
};

bool InstrumentFromName(const std::string& name, Instrument& instrument);
// Percussion ignores pitch; every other instrument needs one.
bool IsPitched(Instrument instrument);

struct Note
{
    double frequency = 0.0; // Hz; unused by percussion
    double gate = 0.0;      // seconds the note is held before it is released
    double velocity = 1.0;  // 0..1
    std::uint32_t seed = 1; // for the noise in mallet clicks, strings and shakers
};

std::vector<float> RenderNote(Instrument instrument, const Note& note);

} // namespace synth
