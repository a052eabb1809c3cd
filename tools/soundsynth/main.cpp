// soundsynth: renders one of the game's sounds from its text source into a WAV file.
//   soundsynth music  <score>  <out.wav>   a seamless music loop
//   soundsynth effect <params> <out.wav>   a short sound effect
// Errors are printed to stderr and end the tool with exit status 1.
#include "Effect.h"
#include "Music.h"
#include "Wav.h"

#include <cstdio>
#include <string>

namespace
{

int Fail(const std::string& message)
{
    std::fprintf(stderr, "soundsynth: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: soundsynth music|effect <source> <out.wav>");
    const std::string kind = argv[1];
    const std::string source = argv[2];
    const std::string target = argv[3];

    synth::StereoBuffer buffer;
    std::string error;
    if (kind == "music")
    {
        synth::Score score;
        if (!synth::ParseScore(source, score, error) || !synth::RenderScore(score, buffer, error))
            return Fail(error);
    }
    else if (kind == "effect")
    {
        synth::Effect effect;
        if (!synth::ParseEffect(source, effect, error) ||
            !synth::RenderEffect(effect, buffer, error))
            return Fail(error);
    }
    else
    {
        return Fail("unknown kind '" + kind + "': use music or effect");
    }
    if (!synth::WriteWav(target, buffer, error))
        return Fail(error);
    return 0;
}
