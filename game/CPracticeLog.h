// CPracticeLog: what the player practised in the game being played, one fact per problem met:
// how often it appeared, was struck by an answer or fell on a horse, and the answer times.
// The game record keeps one; it is handed to the score database when the game ends or is
// left, and starts empty again.
#pragma once

#include "scores/PracticeFact.h"

#include <map>
#include <tuple>
#include <vector>

class CApple;

class CPracticeLog
{
public:
    // An apple appeared.
    void Shown(const CApple& apple);
    // An apple was struck by the player's answer, m_age seconds after it appeared.
    void Answered(const CApple& apple);
    // An apple landed on a horse.
    void Fell(const CApple& apple);

    bool Empty() const { return m_facts.empty(); }
    // The facts met so far, in the order of kind and numbers; the log is empty afterwards.
    std::vector<PracticeFact> Take();

private:
    PracticeFact& FactOf(const CApple& apple);

    std::map<std::tuple<int, int, int>, PracticeFact> m_facts;
};
