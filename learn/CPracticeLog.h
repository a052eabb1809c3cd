// CPracticeLog: what the player practised in the game being played, one fact per problem met:
// how often it appeared, was struck by an answer or fell on a horse, the answer times, and
// its outcomes in order (quick or slow answers, misses). The game record keeps one; it is
// handed to the score database when the game ends or is left (or, in the browser, when the
// page is hidden), and starts afresh.
#pragma once

#include "learn/PracticeFact.h"
#include "learn/Problem.h"

#include <map>
#include <vector>

class CPracticeLog
{
public:
    // An apple with the problem appeared.
    void Shown(const Problem& problem);
    // An apple with the problem was struck by the player's answer after `seconds`; returns
    // the outcome (Learning::kQuick or kSlow).
    char Answered(const Problem& problem, float seconds);
    // An apple with the problem left play unanswered: on a horse (`onHorse`) or past the
    // bottom of the screen.
    void Missed(const Problem& problem, bool onHorse);

    bool Empty() const { return m_facts.empty(); }
    // The facts met so far, in the order of kind and numbers; the log is empty afterwards.
    std::vector<PracticeFact> Take();
    // The same in the middle of a game: the apples still in play (their problems, one entry
    // an apple) stay in the log as shown, to be counted once they leave play.
    std::vector<PracticeFact> TakeSettled(const std::vector<Problem>& inPlay);

private:
    PracticeFact& FactOf(const Problem& problem);

    std::map<Problem, PracticeFact> m_facts;
};
