// CPracticeLog: counting one game's practice per problem.
#include "learn/CPracticeLog.h"

#include "learn/Learning.h"
#include "learn/PracticeRules.h"

#include <algorithm>
#include <cmath>

// Looking up a problem adds its fact if there is none. The key fields are set here because a new
// map entry does not carry its problem.
PracticeFact& CPracticeLog::FactOf(const Problem& problem)
{
    PracticeFact& fact = m_facts[problem];
    fact.m_kind = problem.m_kind;
    fact.m_left = problem.m_left;
    fact.m_right = problem.m_right;
    return fact;
}

void CPracticeLog::Shown(const Problem& problem)
{
    ++FactOf(problem).m_shown;
}

char CPracticeLog::Answered(const Problem& problem, float seconds)
{
    PracticeFact& fact = FactOf(problem);
    // An apple the player let hang behind the help page keeps no time beyond the longest.
    const long long ms =
        std::min(std::llround(std::max(seconds, 0.0f) * 1000.0), PracticeRules::kLongestAnswerMs);
    ++fact.m_answered;
    fact.m_totalMs += ms;
    fact.m_slowestMs = std::max(fact.m_slowestMs, ms);
    const char outcome = Learning::AnswerOutcome(ms);
    fact.m_outcomes.push_back(outcome);
    return outcome;
}

// The outcome is kept for every miss, but the fell count rises only with onHorse, so there can be
// more outcomes than answered and fell together.
void CPracticeLog::Missed(const Problem& problem, bool onHorse)
{
    PracticeFact& fact = FactOf(problem);
    if (onHorse)
    {
        ++fact.m_fell;
    }
    fact.m_outcomes.push_back(Learning::kMissed);
}

std::vector<PracticeFact> CPracticeLog::Take()
{
    std::vector<PracticeFact> facts;
    facts.reserve(m_facts.size());
    for (const auto& entry : m_facts)
    {
        facts.push_back(entry.second);
        // Every apple that was struck or left play had appeared, so no fact is counted as
        // shown less often than it had outcomes.
        PracticeFact& fact = facts.back();
        // With shown 0, answered 0, fell 0 and one outcome, shown becomes 1.
        fact.m_shown = std::max({fact.m_shown, fact.m_answered + fact.m_fell,
                                 static_cast<long long>(fact.m_outcomes.size())});
    }
    m_facts.clear();
    return facts;
}

// Holds back the showings of apples in play, takes the rest, then puts them back, so a later take
// counts each with its outcome. With shown 3, two in play and one answered, 1 is handed out and 2
// stay.
std::vector<PracticeFact> CPracticeLog::TakeSettled(const std::vector<Problem>& inPlay)
{
    std::map<Problem, long long> waiting;
    for (const Problem& problem : inPlay)
    {
        const auto fact = m_facts.find(problem);
        // The cap at the shown count keeps the subtraction below from going negative.
        if (fact != m_facts.end() && waiting[problem] < fact->second.m_shown)
        {
            ++waiting[problem];
        }
    }
    for (const auto& [problem, count] : waiting)
    {
        m_facts[problem].m_shown -= count;
    }
    std::vector<PracticeFact> facts = Take();
    // Facts whose showings were all held back, with no outcome yet, end at 0 and are dropped.
    facts.erase(std::remove_if(facts.begin(), facts.end(),
                               [](const PracticeFact& fact) { return fact.m_shown <= 0; }),
                facts.end());
    for (const auto& [problem, count] : waiting)
    {
        // Take emptied the map, so FactOf must build the fact anew.
        FactOf(problem).m_shown = count;
    }
    return facts;
}
