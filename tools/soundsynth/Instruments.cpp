// Instrument voices. The tonal ones are sums of decaying sine partials (a marimba's strong
// fourth partial, a music box's bright inharmonic ring, a bass with a little second and
// third harmonic); the plucked string is Karplus-Strong on seeded noise; the kick is a
// falling sine and the shaker band-passed noise.
#include "Instruments.h"

#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{

struct Partial
{
    double ratio;      // of the fundamental
    double amplitude;  // relative
    double decayScale; // this partial's decay time relative to the note's
};

struct ToneModel
{
    std::vector<Partial> partials;
    double attack; // seconds of fade-in
    double decay;  // time constant (s) of the fundamental at referenceHz
    double referenceHz;
    double decayExponent; // lower notes ring longer: decay * (referenceHz / f)^exponent
    double release;       // time constant (s) after the gate closes
    double click;         // level of a short noise burst at the strike
};

const ToneModel& Model(Instrument instrument)
{
    static const ToneModel kMarimba{{{1.0, 1.0, 1.0}, {3.93, 0.22, 0.22}, {9.6, 0.05, 0.08}},
                                    0.002,
                                    0.55,
                                    523.25,
                                    0.35,
                                    0.30,
                                    0.06};
    static const ToneModel kMusicBox{
        {{1.0, 1.0, 1.0}, {2.0, 0.16, 0.45}, {5.93, 0.09, 0.12}, {11.4, 0.035, 0.05}},
        0.0015,
        0.95,
        1046.5,
        0.3,
        0.45,
        0.03};
    static const ToneModel kBass{{{1.0, 1.0, 1.0}, {2.0, 0.38, 0.6}, {3.0, 0.12, 0.45}},
                                 0.006,
                                 0.85,
                                 130.81,
                                 0.0,
                                 0.07,
                                 0.0};
    return instrument == Instrument::MusicBox ? kMusicBox
           : instrument == Instrument::Bass   ? kBass
                                              : kMarimba;
}

// Fades the last `length` seconds linearly to zero, ending on an exact zero.
void FadeOutTail(std::vector<float>& samples, double length)
{
    const std::size_t n =
        std::min(samples.size(), static_cast<std::size_t>(length * kSampleRate) + 1);
    for (std::size_t k = 0; k < n; ++k)
    {
        const double gain = static_cast<double>(k) / static_cast<double>(n);
        samples[samples.size() - 1 - k] =
            static_cast<float>(samples[samples.size() - 1 - k] * gain);
    }
}

std::size_t FramesFor(double seconds)
{
    return static_cast<std::size_t>(std::ceil(seconds * kSampleRate)) + 1;
}

// -80 dB after this many time constants.
constexpr double kTimeConstantsToSilence = 9.2;

std::vector<float> RenderTone(const ToneModel& model, const Note& note)
{
    const double tau =
        model.decay * std::pow(model.referenceHz / note.frequency, model.decayExponent);
    const double length = std::min(kTimeConstantsToSilence * tau,
                                   note.gate + kTimeConstantsToSilence * model.release);
    std::vector<float> out(FramesFor(std::max(length, 4.0 * model.attack)));

    double norm = 0.0;
    for (const Partial& p : model.partials)
        norm += p.amplitude;

    Noise noise(note.seed);
    LowPass clickFilter(3000.0);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        double sum = 0.0;
        for (const Partial& p : model.partials)
        {
            const double f = p.ratio * note.frequency;
            if (f >= 0.45 * kSampleRate)
                continue;
            sum += p.amplitude * std::exp(-t / (tau * p.decayScale)) * std::sin(kTwoPi * f * t);
        }
        sum /= norm;
        if (model.click > 0.0)
            sum += model.click * clickFilter.Process(noise.Next()) * std::exp(-t / 0.004);
        double envelope = FadeIn(t, model.attack) * std::exp(-t / tau);
        if (t > note.gate)
            envelope *= std::exp(-(t - note.gate) / model.release);
        out[i] = static_cast<float>(note.velocity * envelope * sum);
    }
    FadeOutTail(out, 0.005);
    return out;
}

// Karplus-Strong: a loop of low-passed noise, averaged on every pass, rings like a string.
std::vector<float> RenderPluck(const Note& note)
{
    constexpr double kRelease = 0.08;
    const double period = kSampleRate / note.frequency;
    // The two-sample average delays the loop by half a sample.
    const std::size_t loop = static_cast<std::size_t>(std::max(2L, std::lround(period - 0.5)));
    std::vector<double> ring(loop);
    Noise noise(note.seed);
    LowPass soften(2200.0);
    double mean = 0.0;
    for (double& s : ring)
    {
        s = soften.Process(noise.Next());
        mean += s;
    }
    mean /= static_cast<double>(loop);
    double peak = 1e-9;
    for (double& s : ring)
    {
        s -= mean;
        peak = std::max(peak, std::fabs(s));
    }
    for (double& s : ring)
        s /= peak;

    std::vector<float> out(
        FramesFor(std::min(note.gate, 1.2) + kTimeConstantsToSilence * kRelease));
    LowPass body(3800.0);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        const std::size_t pos = i % loop;
        const double sample = ring[pos];
        ring[pos] = 0.996 * 0.5 * (ring[pos] + ring[(pos + 1) % loop]);
        double envelope = FadeIn(t, 0.002);
        if (t > note.gate)
            envelope *= std::exp(-(t - note.gate) / kRelease);
        out[i] = static_cast<float>(note.velocity * envelope * 0.6 * body.Process(sample));
    }
    FadeOutTail(out, 0.005);
    return out;
}

// A soft thump: a sine falling from about 130 Hz to 50 Hz.
std::vector<float> RenderKick(const Note& note)
{
    std::vector<float> out(FramesFor(0.45));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        const double f = 50.0 + 80.0 * std::exp(-t / 0.035);
        const double envelope = FadeIn(t, 0.0015) * std::exp(-t / 0.14);
        out[i] = static_cast<float>(note.velocity * envelope * std::sin(phase));
        phase += kTwoPi * f / kSampleRate;
    }
    FadeOutTail(out, 0.01);
    return out;
}

// A brushed shaker: noise between about 3 and 9 kHz with a short swell and decay.
std::vector<float> RenderShaker(const Note& note)
{
    std::vector<float> out(FramesFor(0.16));
    Noise noise(note.seed);
    HighPass low(3000.0);
    LowPass high(9000.0);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        const double envelope = FadeIn(t, 0.008) * std::exp(-t / 0.035);
        out[i] = static_cast<float>(note.velocity * envelope * 1.5 *
                                    high.Process(low.Process(noise.Next())));
    }
    FadeOutTail(out, 0.01);
    return out;
}

} // namespace

bool InstrumentFromName(const std::string& name, Instrument& instrument)
{
    static const struct
    {
        const char* name;
        Instrument instrument;
    } kNames[] = {{"marimba", Instrument::Marimba}, {"musicbox", Instrument::MusicBox},
                  {"bass", Instrument::Bass},       {"pluck", Instrument::Pluck},
                  {"kick", Instrument::Kick},       {"shaker", Instrument::Shaker}};
    for (const auto& entry : kNames)
    {
        if (name == entry.name)
        {
            instrument = entry.instrument;
            return true;
        }
    }
    return false;
}

bool IsPitched(Instrument instrument)
{
    return instrument != Instrument::Kick && instrument != Instrument::Shaker;
}

std::vector<float> RenderNote(Instrument instrument, const Note& note)
{
    switch (instrument)
    {
    case Instrument::Pluck:
        return RenderPluck(note);
    case Instrument::Kick:
        return RenderKick(note);
    case Instrument::Shaker:
        return RenderShaker(note);
    case Instrument::Marimba:
    case Instrument::MusicBox:
    case Instrument::Bass:
        break;
    }
    return RenderTone(Model(instrument), note);
}

} // namespace synth
