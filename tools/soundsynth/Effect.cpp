// Parsing effect descriptions and rendering their tone and noise layers.
#include "Effect.h"

#include "TextSource.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace synth
{
namespace
{

// Reads an effect description into layers and renders them to two identical channels. ParseEffect
// hands tone and noise lines to ParseLayer, which passes a tone's partial list to ParsePartials,
// and handles the effect-wide settings itself. RenderEffect lets RenderTone and RenderNoise add
// into one shared mono buffer, then applies the overall fades and only then measures the peak,
// since a fade can change which sample is loudest.
bool ParsePartials(const std::string& text, std::vector<EffectPartial>& partials)
{
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
    {
        const std::size_t a = item.find(':');
        const std::size_t b = a == std::string::npos ? a : item.find(':', a + 1);
        EffectPartial p;
        if (b == std::string::npos || !ParseNumber(item.substr(0, a), p.ratio) ||
            !ParseNumber(item.substr(a + 1, b - a - 1), p.amplitude) ||
            !ParseNumber(item.substr(b + 1), p.decayScale) || p.ratio <= 0.0 || p.amplitude < 0.0 ||
            p.decayScale <= 0.0)
            return false;
        partials.push_back(p);
    }
    return !partials.empty();
}

bool ParseLayer(const SourceLine& line, EffectLayer& layer, std::string& error)
{
    KeyValues s;
    layer.noise = line.words[0] == "noise";
    // The default of -1 for dur lies outside its own range, so it is not a legal duration. The
    // chain stops at the first call that fails.
    if (!s.Parse(line.words, 1, error) || !s.NumberIn("at", 0.0, 0.0, 5.0, layer.at, error) ||
        !s.NumberIn("dur", -1.0, 0.001, 5.0, layer.duration, error) ||
        !s.NumberIn("gain", 1.0, 0.0, 4.0, layer.gain, error) ||
        !s.NumberIn("attack", 0.003, 0.0, 1.0, layer.attack, error) ||
        !s.NumberIn("decay", 1.0, 0.001, 100.0, layer.decay, error) ||
        !s.NumberIn("release", 0.02, 0.0, 1.0, layer.release, error))
        return false;
    if (layer.noise)
    {
        double seed = 1.0;
        if (!s.NumberIn("lowpass", 8000.0, 20.0, 20000.0, layer.lowpass, error) ||
            !s.NumberIn("highpass", 100.0, 1.0, 20000.0, layer.highpass, error) ||
            !s.NumberIn("seed", 1.0, 1.0, 4294967295.0, seed, error))
            return false;
        // The upper limit is the largest 32-bit value and a double holds it exactly, so the cast
        // fits; a fraction is dropped.
        layer.seed = static_cast<std::uint32_t>(seed);
    }
    else
    {
        if (!s.NumberIn("freq", -1.0, 20.0, 15000.0, layer.frequency, error) ||
            !s.NumberIn("glide", 1.0, 0.1, 10.0, layer.glide, error) ||
            !s.NumberIn("glide_time", 0.03, 0.001, 5.0, layer.glideTime, error) ||
            !s.NumberIn("slide", 0.0, -48.0, 48.0, layer.slide, error) ||
            !s.NumberIn("wobble_hz", 0.0, 0.0, 100.0, layer.wobbleHz, error) ||
            !s.NumberIn("wobble_depth", 0.0, 0.0, 24.0, layer.wobbleDepth, error) ||
            !s.NumberIn("wobble_decay", 1.0, 0.001, 100.0, layer.wobbleDecay, error))
            return false;
        const std::string partials = s.Text("partials", "1:1:1");
        if (!ParsePartials(partials, layer.partials))
        {
            error = "partials must be ratio:amplitude:decay,... with positive numbers, got '" +
                    partials + "'";
            return false;
        }
    }
    return s.CheckAllUsed(error);
}

void RenderTone(const EffectLayer& layer, std::vector<double>& mono)
{
    double norm = 0.0;
    for (const EffectPartial& p : layer.partials)
        norm += p.amplitude;
    // Amplitudes of zero pass the parser, so a tone can have nothing but silent partials; leaving
    // here avoids dividing by zero.
    if (norm <= 0.0)
        return;
    const std::size_t first = static_cast<std::size_t>(std::lround(layer.at * kSampleRate));
    const std::size_t count = static_cast<std::size_t>(std::lround(layer.duration * kSampleRate));
    double phase = 0.0; // of the fundamental, in cycles
    // Frames beyond the end of the buffer are dropped, so a layer may outlast the effect or even
    // start after it.
    for (std::size_t i = 0; i < count && first + i < mono.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        const double wobble = layer.wobbleDepth * std::exp(-t / layer.wobbleDecay) *
                              std::sin(kTwoPi * layer.wobbleHz * t);
        // The exponent of glide falls from 1 towards 0, so its factor moves towards 1. With freq
        // 400 and glide 2 the tone starts at 800 Hz and is at about 516 Hz after one glide_time.
        // Slide and wobble are added in semitones, hence the division by 12.
        const double frequency = layer.frequency *
                                 std::pow(layer.glide, std::exp(-t / layer.glideTime)) *
                                 std::pow(2.0, (layer.slide * t + wobble) / 12.0);
        double sum = 0.0;
        for (const EffectPartial& p : layer.partials)
        {
            // Leaves out partials from 19845 Hz up, below the 22050 Hz limit above which they
            // would alias. It is tested on each frame because the pitch moves. Skipped partials
            // still count in norm, so the others do not get louder.
            if (p.ratio * frequency >= 0.45 * kSampleRate)
                continue;
            sum += p.amplitude * std::exp(-t / (layer.decay * p.decayScale)) *
                   std::sin(kTwoPi * p.ratio * phase);
        }
        // On the layer's last frame about one sample of time remains, so the release ends close to
        // zero. A release of 0 means no fade and must not reach the division.
        const double remaining = layer.duration - t;
        const double release =
            layer.release > 0.0 ? std::clamp(remaining / layer.release, 0.0, 1.0) : 1.0;
        mono[first + i] += layer.gain * FadeIn(t, layer.attack) * release * sum / norm;
        // Summing the current frequency keeps the wave continuous while the pitch moves; sin(2 pi
        // f t) with a changing f would not sound at f. The step comes after the sample, so the
        // tone starts at phase 0.
        phase += frequency / kSampleRate;
    }
}

void RenderNoise(const EffectLayer& layer, std::vector<double>& mono)
{
    // Fresh noise and filters for each layer make its sound depend on its own settings alone, not
    // on the layers before it.
    Noise noise(layer.seed);
    LowPass low(layer.lowpass);
    HighPass high(layer.highpass);
    const std::size_t first = static_cast<std::size_t>(std::lround(layer.at * kSampleRate));
    const std::size_t count = static_cast<std::size_t>(std::lround(layer.duration * kSampleRate));
    for (std::size_t i = 0; i < count && first + i < mono.size(); ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        const double remaining = layer.duration - t;
        const double release =
            layer.release > 0.0 ? std::clamp(remaining / layer.release, 0.0, 1.0) : 1.0;
        // The decay is part of the envelope here; in RenderTone it sits inside the sum because
        // each partial decays at its own rate.
        const double envelope = FadeIn(t, layer.attack) * std::exp(-t / layer.decay) * release;
        mono[first + i] += layer.gain * envelope * high.Process(low.Process(noise.Next()));
    }
}

} // namespace

bool ParseEffect(const std::string& path, Effect& effect, std::string& error)
{
    std::vector<SourceLine> lines;
    if (!ReadSource(path, lines, error))
        return false;
    // Reset only after the file has been read, so a read failure leaves the caller's effect as it
    // was. Later errors leave it partly filled.
    effect = Effect{};
    for (const SourceLine& line : lines)
    {
        const std::string where = Where(path, line.number);
        const std::string& key = line.words[0];
        if (key == "tone" || key == "noise")
        {
            EffectLayer layer;
            std::string message;
            if (!ParseLayer(line, layer, message))
            {
                // ParseLayer reports no position, so the path and line number are put in front
                // here.
                error = where + message;
                return false;
            }
            effect.layers.push_back(layer);
            continue;
        }
        double value = 0.0;
        if (line.words.size() != 2 || !ParseNumber(line.words[1], value))
        {
            error = where + "'" + key + "' needs one number";
            return false;
        }
        // A known key with a bad value fails its own test and falls through to the range error, so
        // that branch must come after these four and before the unknown one. A repeated setting
        // replaces the earlier value.
        if (key == "length" && value > 0.0 && value <= 5.0)
            effect.length = value;
        else if (key == "peak" && value >= -40.0 && value <= 0.0)
            effect.peakDb = value;
        else if (key == "fade_in" && value >= 0.0 && value <= 1.0)
            effect.fadeIn = value;
        else if (key == "fade_out" && value > 0.0 && value <= 1.0)
            effect.fadeOut = value;
        else if (key == "length" || key == "peak" || key == "fade_in" || key == "fade_out")
        {
            error = where + "'" + key + "' out of range";
            return false;
        }
        else
        {
            error = where + "unknown statement '" + key + "'";
            return false;
        }
    }
    // The statement accepts only values above 0, so the initial 0 means that no length was given.
    if (effect.length <= 0.0)
    {
        error = path + ": the effect needs 'length'";
        return false;
    }
    if (effect.layers.empty())
    {
        error = path + ": the effect has no tone or noise";
        return false;
    }
    return true;
}

bool RenderEffect(const Effect& effect, StereoBuffer& out, std::string& error)
{
    const std::size_t frames = static_cast<std::size_t>(std::lround(effect.length * kSampleRate));
    std::vector<double> mono(frames, 0.0);
    for (const EffectLayer& layer : effect.layers)
    {
        if (layer.noise)
            RenderNoise(layer, mono);
        else
            RenderTone(layer, mono);
    }

    // Fade in from an exact zero and out to an exact zero on the last frame.
    const double lastT = static_cast<double>(frames - 1) / kSampleRate;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / kSampleRate;
        // A fade-in of 0 is skipped because FadeIn returns 0 at t = 0 for every length and would
        // still mute the first frame.
        const double in = effect.fadeIn > 0.0 ? FadeIn(t, effect.fadeIn) : 1.0;
        mono[i] *= in * FadeIn(lastT - t, effect.fadeOut);
    }

    double peak = 0.0;
    for (double s : mono)
        peak = std::max(peak, std::fabs(s));
    // Layers with zero gain, or placed after the end, leave nothing to scale, and the next step
    // divides by peak.
    if (peak <= 0.0)
    {
        error = "the effect renders silence";
        return false;
    }
    // With peak -4 and a loudest sample of 0.5 the gain is 0.631 / 0.5 = 1.262.
    const double gain = DecibelsToGain(effect.peakDb) / peak;
    out = StereoBuffer(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        out.left[i] = static_cast<float>(mono[i] * gain);
        out.right[i] = out.left[i];
    }
    return true;
}

} // namespace synth
