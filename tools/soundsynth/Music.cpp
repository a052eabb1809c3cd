// Parsing the music score and rendering it as a loop whose end flows into its start.
#include "Music.h"

#include "TextSource.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{

// Turns a score into one seamless stereo loop. ParseScore reads settings up to the first voice,
// then collects each voice's words with their line numbers; after the last line it expands groups
// and parses notes, since a group may span several lines. RenderScore renders every pitch,
// AddWrapped adds it to the mix and to one mono echo send shared by the voices, and CircularEcho
// turns that send into echoes that are mixed in before the peak is scaled. Frame positions wrap at
// the loop length, so tails and echoes of the end sound over the start.
struct Word
{
    std::string text;
    int line;
};

// Beats are summed as doubles and need not come out exact: ten lengths of 0.1 add up to slightly
// less than 1. Bar lines, the total length and accents are therefore compared with this slack.
constexpr double kBeatTolerance = 1e-6;

// Expands "[ ... ]xN" groups (nesting allowed) into a flat list of words.
bool ExpandGroups(const std::vector<Word>& words, std::size_t& pos, bool inGroup,
                  std::vector<Word>& out, const std::string& path, std::string& error)
{
    // All levels of nesting share pos, so when an inner call returns, the outer loop goes on right
    // after the inner closing word.
    while (pos < words.size())
    {
        const Word& word = words[pos++];
        if (word.text == "[")
        {
            std::vector<Word> body;
            if (!ExpandGroups(words, pos, true, body, path, error))
                return false;
            // ExpandGroups left the closing word just before pos.
            const std::string& close = words[pos - 1].text;
            // The inner call succeeds only at a word that starts with ']', so this reference is
            // valid and its first character is known.
            double times = 0.0;
            // The shortest legal form is ]x1, three characters, and the size is tested before
            // close[1] is read. ]x0 and ]x2.5 are refused.
            if (close.size() < 3 || close[1] != 'x' || !ParseNumber(close.substr(2), times) ||
                times < 1.0 || times != std::floor(times))
            {
                error = Where(path, words[pos - 1].line) + "a group must close with ]xN, N >= 1";
                return false;
            }
            // [ C4 [ D4 ]x2 ]x3 gives C4 D4 D4 three times, nine words. The copies keep their
            // source line, so later errors still point to it.
            for (int k = 0; k < static_cast<int>(times); ++k)
                out.insert(out.end(), body.begin(), body.end());
        }
        else if (word.text[0] == ']')
        {
            if (!inGroup)
            {
                error = Where(path, word.line) + "']' without '['";
                return false;
            }
            return true;
        }
        else
        {
            out.push_back(word);
        }
    }
    if (inGroup)
    {
        error = Where(path, words.empty() ? 0 : words.back().line) + "'[' is never closed";
        return false;
    }
    return true;
}

// Turns one voice's words into notes, checking bar lines and the total length.
bool ParseNotes(const std::vector<Word>& words, const Score& score, ScoreVoice& voice,
                const std::string& path, std::string& error)
{
    double beat = 0.0;
    // Declared outside the loop because a length holds until the next one: in C4/0.5 D4 both notes
    // last half a beat. Velocity is set inside the loop and goes back to 1 for each word.
    double beats = 1.0;
    for (const Word& word : words)
    {
        const std::string where = Where(path, word.line);
        if (word.text == "|")
        {
            // A bar line takes no time and is only a check. In a meter of 4, beat 8 gives 2 and
            // passes, while beat 7.5 gives 1.875 and is an error.
            const double bar = beat / score.meter;
            if (std::fabs(bar - std::round(bar)) > kBeatTolerance)
            {
                error = where + "bar line inside a bar in voice '" + voice.name + "' (beat " +
                        std::to_string(beat) + ")";
                return false;
            }
            continue;
        }
        std::string body = word.text;
        double velocity = 1.0;
        const std::size_t at = body.find('@');
        if (at != std::string::npos)
        {
            if (!ParseNumber(body.substr(at + 1), velocity) || velocity < 0.0 || velocity > 1.0)
            {
                error = where + "velocity must be a number within 0 and 1 in '" + word.text + "'";
                return false;
            }
            body.erase(at);
        }
        const std::size_t slash = body.find('/');
        if (slash != std::string::npos)
        {
            if (!ParseNumber(body.substr(slash + 1), beats) || beats <= 0.0)
            {
                error = where + "length must be a positive number of beats in '" + word.text + "'";
                return false;
            }
            body.erase(slash);
        }
        ScoreNote note;
        note.beat = beat;
        note.beats = beats;
        note.velocity = velocity;
        // A rest moves time on without storing a note. Its length has already been taken over
        // above and also holds for the words that follow.
        if (body == "r")
        {
            beat += beats;
            continue;
        }
        if (body == "x")
        {
            if (IsPitched(voice.instrument))
            {
                error = where + "voice '" + voice.name + "' needs pitches, not 'x'";
                return false;
            }
        }
        else
        {
            if (!IsPitched(voice.instrument))
            {
                error = where + "voice '" + voice.name + "' plays percussion: use 'x', not '" +
                        word.text + "'";
                return false;
            }
            std::size_t start = 0;
            // Splits a chord at '+'. For C4+E4 start goes 0, 3, 6 and the loop ends after two
            // pitches. The test is <= so that an empty body or a trailing '+' still reaches
            // ParsePitch with an empty name and is refused.
            while (start <= body.size())
            {
                const std::size_t plus = std::min(body.find('+', start), body.size());
                int midi = 0;
                if (!ParsePitch(body.substr(start, plus - start), midi))
                {
                    error = where + "not a note: '" + word.text + "'";
                    return false;
                }
                note.pitches.push_back(midi);
                start = plus + 1;
            }
        }
        voice.notes.push_back(note);
        beat += beats;
    }
    // Each voice must fill the loop exactly, rests included: 8 bars in a meter of 4 need 32 beats.
    // The error names the line of the voice's last word.
    const double expected = static_cast<double>(score.bars) * score.meter;
    if (std::fabs(beat - expected) > kBeatTolerance)
    {
        error = Where(path, words.empty() ? 0 : words.back().line) + "voice '" + voice.name +
                "' lasts " + std::to_string(beat) + " beats, the loop " + std::to_string(expected);
        return false;
    }
    return true;
}

bool ParseVoiceHeader(const SourceLine& line, ScoreVoice& voice, const std::string& path,
                      std::string& error)
{
    const std::string where = Where(path, line.number);
    if (line.words.size() < 2)
    {
        error = where + "a voice needs a name";
        return false;
    }
    voice.name = line.words[1];
    KeyValues settings;
    std::string message;
    // A failed Parse and an absent instrument both give an empty name here; message tells them
    // apart, so it has to be tested before the name is looked up.
    const std::string instrument =
        settings.Parse(line.words, 2, message) ? settings.Text("instrument", "") : "";
    if (!message.empty())
    {
        error = where + message;
        return false;
    }
    if (!InstrumentFromName(instrument, voice.instrument))
    {
        error = where + "unknown instrument '" + instrument + "' in voice '" + voice.name + "'";
        return false;
    }
    if (!settings.NumberIn("gain", 1.0, 0.0, 4.0, voice.gain, message) ||
        !settings.NumberIn("pan", 0.0, -1.0, 1.0, voice.pan, message) ||
        !settings.NumberIn("echo", 0.0, 0.0, 1.0, voice.echoSend, message) ||
        !settings.NumberIn("strum", 0.0, 0.0, 0.2, voice.strum, message) ||
        !settings.NumberIn("accent", 0.0, 0.0, 0.4, voice.accent, message) ||
        !settings.CheckAllUsed(message))
    {
        error = where + message;
        return false;
    }
    return true;
}

bool ParseHeaderLine(const SourceLine& line, Score& score, const std::string& path,
                     std::string& error)
{
    const std::string where = Where(path, line.number);
    const std::string& key = line.words[0];
    // Echo takes named settings, so it is handled before the check that demands exactly one
    // number.
    if (key == "echo")
    {
        KeyValues settings;
        std::string message;
        if (!settings.Parse(line.words, 1, message) ||
            !settings.NumberIn("beats", 0.75, 0.05, 4.0, score.echoBeats, message) ||
            !settings.NumberIn("feedback", 0.3, 0.0, 0.8, score.echoFeedback, message) ||
            !settings.NumberIn("level", 0.5, 0.0, 1.0, score.echoLevel, message) ||
            !settings.CheckAllUsed(message))
        {
            error = where + message;
            return false;
        }
        return true;
    }
    double value = 0.0;
    if (line.words.size() != 2 || !ParseNumber(line.words[1], value))
    {
        error = where + "'" + key + "' needs one number";
        return false;
    }
    // A known key whose value fails its test falls through to the range error below. Meter and
    // bars must be whole, as the cast would silently turn 3.5 into 3.
    if (key == "tempo" && value >= 30.0 && value <= 240.0)
    {
        score.tempo = value;
    }
    else if (key == "meter" && value >= 1.0 && value <= 12.0 && value == std::floor(value))
    {
        score.meter = static_cast<int>(value);
    }
    else if (key == "bars" && value >= 1.0 && value <= 512.0 && value == std::floor(value))
    {
        score.bars = static_cast<int>(value);
    }
    else if (key == "peak" && value >= -40.0 && value <= 0.0)
    {
        score.peakDb = value;
    }
    else if (key == "tempo" || key == "meter" || key == "bars" || key == "peak")
    {
        error = where + "'" + key + "' out of range";
        return false;
    }
    else
    {
        error = where + "unknown statement '" + key + "'";
        return false;
    }
    return true;
}

// Adds `samples` into `mix` from frame `start` on, wrapping around the end of the loop
// (more than once for a note that rings longer than the loop, as it would when repeated).
void AddWrapped(const std::vector<float>& samples, std::size_t start, double left, double right,
                double send, StereoBuffer& mix, std::vector<float>& echoSend)
{
    const std::size_t frames = mix.Frames();
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        // In a loop of 1000 frames, 250 samples from frame 900 fill 900 to 999 and then 0 to 149.
        // The start itself may lie past the end, as strumming can push it there. The mix must have
        // at least one frame.
        const std::size_t at = (start + i) % frames;
        mix.left[at] += static_cast<float>(samples[i] * left);
        mix.right[at] += static_cast<float>(samples[i] * right);
        echoSend[at] += static_cast<float>(samples[i] * send);
    }
}

// A ping-pong echo run round the loop until it settles: each pass feeds on the one
// before, so the echoes of the last bars ring on over the first ones.
StereoBuffer CircularEcho(const std::vector<float>& input, std::size_t delay, double feedback)
{
    const std::size_t frames = input.size();
    StereoBuffer echo(frames);
    LowPass darkenLeft(3500.0);
    LowPass darkenRight(3500.0);
    // Neither the buffer nor the filters are cleared between passes, so the first frames of a pass
    // hear the end of the one before. Samples are assigned, not added, so further passes do not
    // pile up level.
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        for (std::size_t n = 0; n < frames; ++n)
        {
            // Taking delay modulo frames first keeps the unsigned subtraction from going below
            // zero. For n = 10, frames = 100 and delay = 130 the result is (10 + 100 - 30) % 100 =
            // 80.
            const std::size_t back = (n + frames - delay % frames) % frames;
            // The input enters on the left, the right repeats the left one delay later, and the
            // left takes the right back with feedback. Leaving the filters aside, a click with
            // feedback 0.3 sounds left at 1 after one delay, right at 1 after two and left at 0.3
            // after three. The filters sit inside the circuit, so each repeat is duller than the
            // last.
            echo.left[n] =
                static_cast<float>(darkenLeft.Process(input[back] + feedback * echo.right[back]));
            echo.right[n] = static_cast<float>(darkenRight.Process(echo.left[back]));
        }
    }
    return echo;
}

// How far a note stands off the strong beats: 0 on the bar's first beat, 1 on another
// beat, 2 between beats.
int MetricLevel(double beat, int meter)
{
    // The slack is added before floor so that a beat a hair below a bar line counts as the next
    // bar; inBar is then slightly negative, hence the fabs. In a meter of 4, beat 8 gives 0, beat
    // 9 gives 1 and beat 9.5 gives 2.
    const double inBar = beat - std::floor(beat / meter + kBeatTolerance) * meter;
    if (std::fabs(inBar) < kBeatTolerance)
        return 0;
    return std::fabs(inBar - std::round(inBar)) < kBeatTolerance ? 1 : 2;
}

} // namespace

bool ParseScore(const std::string& path, Score& score, std::string& error)
{
    std::vector<SourceLine> lines;
    if (!ReadSource(path, lines, error))
        return false;
    // Done after the read, so an unreadable file leaves the caller's score alone; any later error
    // leaves it partly filled.
    score = Score{};

    // Runs parallel to score.voices: the two grow together, and bodies[v] holds the words of voice
    // v.
    std::vector<std::vector<Word>> bodies;
    for (const SourceLine& line : lines)
    {
        if (line.words[0] == "voice")
        {
            ScoreVoice voice;
            if (!ParseVoiceHeader(line, voice, path, error))
                return false;
            score.voices.push_back(voice);
            bodies.emplace_back();
        }
        else if (!score.voices.empty())
        {
            // Once a voice has begun, every line that does not start with "voice" belongs to its
            // notes. Settings such as tempo must therefore come before the first voice.
            for (const std::string& word : line.words)
                bodies.back().push_back({word, line.number});
        }
        else if (!ParseHeaderLine(line, score, path, error))
        {
            return false;
        }
    }
    if (score.bars == 0)
    {
        error = path + ": the score needs 'bars'";
        return false;
    }
    if (score.voices.empty())
    {
        error = path + ": the score has no voices";
        return false;
    }
    // Each voice is expanded by itself, so a group can run over several lines but not into the
    // next voice.
    for (std::size_t v = 0; v < score.voices.size(); ++v)
    {
        std::vector<Word> flat;
        std::size_t pos = 0;
        if (!ExpandGroups(bodies[v], pos, false, flat, path, error) ||
            !ParseNotes(flat, score, score.voices[v], path, error))
            return false;
    }
    return true;
}

bool RenderScore(const Score& score, StereoBuffer& out, std::string& error)
{
    const double secondsPerBeat = 60.0 / score.tempo;
    const double framesPerBeat = secondsPerBeat * kSampleRate;
    // Rounded once for the whole loop, so no error builds up from beat to beat. At tempo 120, 8
    // bars of 4 beats give 32 * 22050 = 705600 frames.
    const std::size_t frames = static_cast<std::size_t>(
        std::lround(static_cast<double>(score.bars) * score.meter * framesPerBeat));

    StereoBuffer mix(frames);
    std::vector<float> echoSend(frames, 0.0f);
    for (std::size_t v = 0; v < score.voices.size(); ++v)
    {
        const ScoreVoice& voice = score.voices[v];
        double left = 0.0;
        double right = 0.0;
        PanGains(voice.pan, left, right);
        for (std::size_t k = 0; k < voice.notes.size(); ++k)
        {
            const ScoreNote& scored = voice.notes[k];
            // Percussion notes carry no pitches but must still sound, so they get one pass with a
            // frequency of 0.
            const std::size_t count = std::max<std::size_t>(1, scored.pitches.size());
            for (std::size_t j = 0; j < count; ++j)
            {
                Note note;
                note.frequency = scored.pitches.empty() ? 0.0 : MidiToFrequency(scored.pitches[j]);
                note.gate = scored.beats * secondsPerBeat;
                // An accent of 0.2 leaves the first beat of a bar as written, takes other beats to
                // 0.8 and notes between beats to 0.6. At the header's limit of 0.4 the factor is
                // still 0.2, so it does not turn negative.
                note.velocity =
                    scored.velocity * (1.0 - voice.accent * MetricLevel(scored.beat, score.meter));
                // Built from the voice, note and chord positions alone, so a score gives the same
                // noise on every run. Inserting a note or voice changes the seeds of those after
                // it.
                note.seed =
                    static_cast<std::uint32_t>(0x2545F491u ^ (v * 7919u + k * 104729u + j * 31u));
                const std::vector<float> samples = RenderNote(voice.instrument, note);
                // The start is worked out from the beat rather than from the note before, so
                // rounding does not add up. A strum of 0.02 delays each further pitch of a chord
                // by 882 frames.
                const std::size_t start =
                    static_cast<std::size_t>(std::lround(scored.beat * framesPerBeat)) +
                    static_cast<std::size_t>(std::lround(j * voice.strum * kSampleRate));
                // The echo send follows the voice's gain but not its pan, because CircularEcho
                // places the repeats left and right itself.
                AddWrapped(samples, start, voice.gain * left, voice.gain * right,
                           voice.gain * voice.echoSend, mix, echoSend);
            }
        }
    }

    if (score.echoLevel > 0.0)
    {
        const auto delay = static_cast<std::size_t>(std::lround(score.echoBeats * framesPerBeat));
        const StereoBuffer echo = CircularEcho(echoSend, delay, score.echoFeedback);
        for (std::size_t n = 0; n < frames; ++n)
        {
            mix.left[n] += static_cast<float>(score.echoLevel * echo.left[n]);
            mix.right[n] += static_cast<float>(score.echoLevel * echo.right[n]);
        }
    }

    // Measured after the echo has been added, so the peak setting holds for the finished mix. A
    // silent mix is refused because the scaling divides by this value.
    const double peak = mix.Peak();
    if (peak <= 0.0)
    {
        error = "the score renders silence";
        return false;
    }
    mix.Scale(DecibelsToGain(score.peakDb) / peak);
    // Reached only on success, so a failed render leaves the caller's buffer untouched.
    out = std::move(mix);
    return true;
}

} // namespace synth
