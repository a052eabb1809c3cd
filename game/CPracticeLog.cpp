// CPracticeLog: counting one game's practice per problem.
#include "game/CPracticeLog.h"

#include "game/CApple.h"
#include "scores/PracticeRules.h"

#include <algorithm>
#include <cmath>

PracticeFact& CPracticeLog::FactOf(const CApple& apple)
{
    PracticeFact& fact = m_facts[{apple.m_kind, apple.m_left, apple.m_right}];
    fact.m_kind = apple.m_kind;
    fact.m_left = apple.m_left;
    fact.m_right = apple.m_right;
    return fact;
}

void CPracticeLog::Shown(const CApple& apple)
{
    ++FactOf(apple).m_shown;
}

void CPracticeLog::Answered(const CApple& apple)
{
    PracticeFact& fact = FactOf(apple);
    // An apple the player let hang behind the help page keeps no time beyond the longest.
    const long long ms = std::min(std::llround(std::max(apple.m_age, 0.0f) * 1000.0),
                                  PracticeRules::kLongestAnswerMs);
    ++fact.m_answered;
    fact.m_totalMs += ms;
    fact.m_slowestMs = std::max(fact.m_slowestMs, ms);
}

void CPracticeLog::Fell(const CApple& apple)
{
    ++FactOf(apple).m_fell;
}

std::vector<PracticeFact> CPracticeLog::Take()
{
    std::vector<PracticeFact> facts;
    facts.reserve(m_facts.size());
    for (const auto& entry : m_facts)
    {
        facts.push_back(entry.second);
        // Every apple that was struck or fell had appeared, so no fact is counted as shown
        // less often than it was struck and fell together.
        PracticeFact& fact = facts.back();
        fact.m_shown = std::max(fact.m_shown, fact.m_answered + fact.m_fell);
    }
    m_facts.clear();
    return facts;
}
