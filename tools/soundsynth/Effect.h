// Sound effects: a short description of layered tones and noise bursts, rendered to a
// buffer that fades in from zero and out to exactly zero.
//
// Syntax, one statement per line, '#' starts a comment:
//   length 0.7          seconds
//   peak -4             the loudest sample is scaled to this (dBFS)
//   fade_in 0.004       seconds of fade-in at the start of the file
//   fade_out 0.08       seconds of fade-out that end on an exact zero
//   tone  at= dur= freq= [glide= glide_time= slide= wobble_hz= wobble_depth=
//         wobble_decay= attack= decay= release= gain= partials=R:A:D,R:A:D...]
//   noise at= dur= [lowpass= highpass= attack= decay= release= gain= seed=]
// A tone's pitch starts at freq * glide and settles on freq with time constant glide_time,
// drifts by `slide` semitones a second and wobbles by ±wobble_depth semitones at
// wobble_hz, the wobble dying away with time constant wobble_decay. Its partials are
// frequency ratio R, amplitude A and decay relative to the tone's, D.
#pragma once

#include "Dsp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth
{

struct EffectPartial
{
    double ratio = 1.0;
    double amplitude = 1.0;
    double decayScale = 1.0;
};

struct EffectLayer
{
    bool noise = false;
    double at = 0.0;
    double duration = 0.0;
    double gain = 1.0;
    double attack = 0.003;
    double decay = 1.0;    // time constant of the exponential decay, seconds
    double release = 0.02; // linear fade at the end of the layer, seconds
    // tone
    double frequency = 440.0;
    double glide = 1.0;
    double glideTime = 0.03;
    double slide = 0.0;
    double wobbleHz = 0.0;
    double wobbleDepth = 0.0;
    double wobbleDecay = 1.0;
    std::vector<EffectPartial> partials;
    // noise
    double lowpass = 8000.0;
    double highpass = 100.0;
    std::uint32_t seed = 1;
};

struct Effect
{
    double length = 0.0;
    double peakDb = -4.0;
    double fadeIn = 0.004;
    double fadeOut = 0.05;
    std::vector<EffectLayer> layers;
};

bool ParseEffect(const std::string& path, Effect& effect, std::string& error);
bool RenderEffect(const Effect& effect, StereoBuffer& out, std::string& error);

} // namespace synth
