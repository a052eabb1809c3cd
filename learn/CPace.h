// CPace: how fast the apples come in Üben. The interval between two apples follows the
// child: every apple struck makes it a little shorter, every apple missed (left play
// unanswered) makes it markedly longer, so that about kAim of the apples are struck: at that
// share the two steps balance (kAim * log(kFaster) + (1 - kAim) * log(kSlower) = 0). It
// reacts within a few apples and stays between kShortest (the game's shortest interval) and
// kLongest.
#pragma once

class CPace
{
public:
    static constexpr float kShortest = 0.5f;
    static constexpr float kLongest = 6.0f;
    static constexpr float kStart = 3.5f;
    static constexpr float kAim = 0.85f;
    static constexpr float kFaster = 0.93f;
    static constexpr float kSlower = 1.5f;

    // A game starts at the game's first interval.
    void Start() { m_interval = kStart; }
    // An apple left play: struck by an answer, or missed.
    void Left(bool struck);
    float Interval() const { return m_interval; }

private:
    float m_interval = kStart;
};
