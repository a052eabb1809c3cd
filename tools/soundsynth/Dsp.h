// Small signal-processing pieces shared by the instruments and effects: the sample rate,
// a seeded noise source, pitch names, envelope shapes, one-pole filters and a stereo
// buffer with a constant-power pan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth
{

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Deterministic white noise in [-1, 1): xorshift32, so a seed always gives the same sound.
class Noise
{
public:
    explicit Noise(std::uint32_t seed);
    double Next();

private:
    std::uint32_t m_state;
};

// Frequency in Hz of a MIDI note number (A4 = 69 = 440 Hz).
double MidiToFrequency(double midi);
// Parses a pitch name such as "C4", "F#3" or "Bb5" into a MIDI note number.
bool ParsePitch(const std::string& text, int& midi);

double DecibelsToGain(double db);

// Rises from 0 to 1 along half a cosine over `length` seconds; 1 afterwards.
double FadeIn(double t, double length);

// One-pole low-pass filter with a cut-off in Hz.
class LowPass
{
public:
    explicit LowPass(double cutoffHz);
    double Process(double x);

private:
    double m_coefficient;
    double m_state = 0.0;
};

// One-pole high-pass filter (the input minus its low-passed self).
class HighPass
{
public:
    explicit HighPass(double cutoffHz);
    double Process(double x);

private:
    LowPass m_low;
};

// Two channels of float samples in [-1, 1] at kSampleRate.
struct StereoBuffer
{
    explicit StereoBuffer(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t Frames() const { return left.size(); }
    // Largest absolute sample of both channels.
    double Peak() const;
    void Scale(double gain);

    std::vector<float> left;
    std::vector<float> right;
};

// Gains of the left and right channel for a pan from -1 (left) to +1 (right), equal power.
void PanGains(double pan, double& left, double& right);

} // namespace synth
