// CPace: how fast the apples come in Üben. The interval between two apples follows the
// child: every apple struck makes it a little shorter, every apple missed (left play
// unanswered) makes it markedly longer, so that about kAim of the apples are struck: at that
// share the two steps balance (kAim * log(kFaster) + (1 - kAim) * log(kSlower) = 0). It
// reacts within a few apples and stays between kShortest (the game's shortest interval) and
// kLongest.
// A miss shows only when its apple reaches the bottom, twenty seconds after it came, too
// late to stop a pace that ran ahead of the child meanwhile. So the interval also keeps to
// the child's own answer time (a running mean of about the last five answers): while more
// than kFewUnknown problems of the range are still to be learnt it is never shorter than
// that time, so that the apples missed are the ones the child does not know yet rather than
// ones it had no time for; once nearly all are known it may come down to kRunAhead of it,
// so that speed keeps the child at about kAim.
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
    static constexpr int kFewUnknown = 6;
    static constexpr float kRunAhead = 0.7f;
    // How much a new answer moves the running mean of the answer time.
    static constexpr float kAnswerWeight = 0.2f;

    // A game starts at the game's first interval.
    void Start();
    // An apple was struck by an answer that took the child `answerSeconds`; `unknown`
    // problems of the range are not known yet.
    void Struck(float answerSeconds, int unknown);
    // An apple left play unanswered.
    void Missed();
    float Interval() const { return m_interval; }

private:
    float m_interval = kStart;
    float m_answerTime = 0.0f; // 0: no answer yet in this game
};
