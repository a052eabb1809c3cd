// Shared signal-processing pieces: noise, pitch names, envelopes, filters, stereo buffer.
#include "Dsp.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace synth
{

// Makes and shapes the samples, levels and pitches used by the rest of the synth. Noise and both
// filters carry state from call to call, so a sound needs its own instances, fed once per sample
// in time order; the free functions depend only on their arguments. A zero seed is replaced
// because xorshift maps zero to zero and the noise would stand still.
Noise::Noise(std::uint32_t seed) : m_state(seed == 0 ? 0x9E3779B9u : seed) {}

double Noise::Next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<double>(m_state) / 2147483648.0 - 1.0;
}

double MidiToFrequency(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

bool ParsePitch(const std::string& text, int& midi)
{
    if (text.size() < 2)
        return false;
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = kSteps[letter - 'A'];
    std::size_t pos = 1;
    if (text[pos] == '#')
    {
        ++semitone;
        ++pos;
    }
    else if (text[pos] == 'b')
    {
        --semitone;
        ++pos;
    }
    // Exactly one digit may be left, so C10 and C-1 fail. For a bare C# the length test fails
    // first and text[pos] is not read.
    if (pos + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    const int octave = text[pos] - '0';
    // C4 gives (4 + 1) * 12 + 0 = 60 and Cb4 gives 59, as the octave belongs to the letter.
    midi = (octave + 1) * 12 + semitone;
    return true;
}

double DecibelsToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

double FadeIn(double t, double length)
{
    // Tested before the division below, so a zero length gives a plain step from 0 to 1.
    if (t <= 0.0)
        return 0.0;
    if (t >= length)
        return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * t / length);
}

LowPass::LowPass(double cutoffHz) : m_coefficient(1.0 - std::exp(-kTwoPi * cutoffHz / kSampleRate))
{
}

double LowPass::Process(double x)
{
    m_state += m_coefficient * (x - m_state);
    return m_state;
}

HighPass::HighPass(double cutoffHz) : m_low(cutoffHz) {}

double HighPass::Process(double x)
{
    return x - m_low.Process(x);
}

double StereoBuffer::Peak() const
{
    double peak = 0.0;
    for (float s : left)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    for (float s : right)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

void StereoBuffer::Scale(double gain)
{
    for (float& s : left)
        s = static_cast<float>(s * gain);
    for (float& s : right)
        s = static_cast<float>(s * gain);
}

void PanGains(double pan, double& left, double& right)
{
    // The centre gives pi / 4 and a gain of 0.707 on both sides; the squares of the gains add up
    // to 1.
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    left = std::cos(angle);
    right = std::sin(angle);
}

} // namespace synth
