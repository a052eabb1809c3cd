// CFactPicker: the weighted, random choice of the next problem in Üben and what it keeps
// of the game (see CFactPicker.h).
#include "learn/CFactPicker.h"

#include "learn/Learning.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Tries of the draw among known problems before it takes the last one it tried.
constexpr int kKnownTries = 8;

int Draw(int count)
{
    return count > 0 ? std::rand() % count : 0;
}

bool Contains(const std::vector<Problem>& problems, const Problem& problem)
{
    return std::find(problems.begin(), problems.end(), problem) != problems.end();
}
} // namespace

Problem CFactPicker::PickKnown(const std::vector<Problem>& known) const
{
    // Kept with the odds of its box: a half from box 2 on, halved for each box above.
    Problem chosen = known[0];
    for (int attempt = 0; attempt < kKnownTries; ++attempt)
    {
        chosen = known[Draw(static_cast<int>(known.size()))];
        if (Draw(1 << (m_entries.at(chosen).m_state.m_box - 1)) == 0)
        {
            break;
        }
    }
    return chosen;
}

void CFactPicker::Clear()
{
    m_entries.clear();
    m_kinds.clear();
    m_rose.clear();
    m_picked = 0;
}

bool CFactPicker::HasKind(ProblemKind kind) const
{
    return std::find(m_kinds.begin(), m_kinds.end(), kind) != m_kinds.end();
}

void CFactPicker::Load(ProblemKind kind, const std::vector<PracticeFact>& record)
{
    if (HasKind(kind))
    {
        return;
    }
    m_kinds.push_back(kind);
    long long waiting = 0;
    for (const PracticeFact& fact : record)
    {
        if (fact.m_kind != kind || fact.m_shown <= 0)
        {
            continue;
        }
        Entry& entry = EntryOf({fact.m_kind, fact.m_left, fact.m_right});
        entry.m_state = Learning::StateOf(fact);
        entry.m_met = true;
        entry.m_startRank = Rank(entry);
        // Missed in an earlier game and not yet caught up: it comes back early in this one,
        // one after another.
        if (entry.m_state.m_needs > 0)
        {
            entry.m_returnBy = m_picked + kReturnWithin + waiting++;
        }
    }
}

CFactPicker::Entry& CFactPicker::EntryOf(const Problem& problem)
{
    return m_entries[problem];
}

int CFactPicker::Rank(const Entry& entry)
{
    if (entry.m_state.m_needs >= Learning::kNeedsAfterMiss)
    {
        return 0;
    }
    return Learning::IsKnown(entry.m_state) ? 2 : 1;
}

Problem CFactPicker::Next(ProblemKind kind, int range, const std::vector<Problem>& inPlay,
                          long long now)
{
    ++m_picked;
    // A missed problem waiting to come back: the one due soonest, at the latest on its apple,
    // before that now and then.
    const Problem* waiting = nullptr;
    long long soonest = 0;
    for (const auto& [problem, entry] : m_entries)
    {
        if (entry.m_returnBy >= 0 && problem.m_kind == kind && Problems::InRange(problem, range) &&
            !Contains(inPlay, problem) && (waiting == nullptr || entry.m_returnBy < soonest))
        {
            waiting = &problem;
            soonest = entry.m_returnBy;
        }
    }
    Problem chosen;
    if (waiting != nullptr && (soonest <= m_picked || Draw(3) == 0))
    {
        chosen = *waiting;
    }
    else
    {
        std::vector<Problem> learning;
        std::vector<Problem> fresh;
        std::vector<Problem> due;
        std::vector<Problem> known;
        std::vector<Problem> openInPlay; // met, not yet known, on the screen now
        int open = 0;
        const int count = Problems::Count(kind, range);
        for (int number = 0; number < count; ++number)
        {
            const Problem problem = Problems::At(kind, range, number);
            const auto found = m_entries.find(problem);
            const bool met = found != m_entries.end() && found->second.m_met;
            const bool isKnown = met && Learning::IsKnown(found->second.m_state);
            // Open: met and not yet known, apart from a new problem on its first apple still in
            // play, which has not shown yet whether the child knows it.
            open += met && !isKnown && found->second.m_state.m_recorded ? 1 : 0;
            if (Contains(inPlay, problem) || (met && found->second.m_returnBy >= 0))
            {
                if (met && !isKnown && found->second.m_returnBy < 0)
                {
                    openInPlay.push_back(problem);
                }
                continue;
            }
            if (!met)
            {
                fresh.push_back(problem);
            }
            else if (!isKnown)
            {
                learning.push_back(problem);
            }
            else
            {
                (Learning::IsDue(found->second.m_state, now) ? due : known).push_back(problem);
            }
        }
        const bool freshAllowed = open < kWorkingSet;
        const int weights[] = {learning.empty() ? 0 : kLearningWeight,
                               fresh.empty() || !freshAllowed ? 0 : kNewWeight,
                               due.empty() ? 0 : kDueWeight, known.empty() ? 0 : kKnownWeight};
        const int total = weights[0] + weights[1] + weights[2] + weights[3];
        int pick = Draw(total);
        if (total == 0)
        {
            // Every problem of the range that may come waits or is in play: one that waits
            // comes early, or a second apple of one being learnt, or any of the range.
            chosen = waiting != nullptr    ? *waiting
                     : !openInPlay.empty() ? openInPlay[Draw(static_cast<int>(openInPlay.size()))]
                                           : Problems::At(kind, range, Draw(count));
        }
        else if (pick < weights[0])
        {
            chosen = learning[Draw(static_cast<int>(learning.size()))];
        }
        else if ((pick -= weights[0]) < weights[1])
        {
            chosen = fresh[Draw(static_cast<int>(fresh.size()))];
        }
        else if ((pick -= weights[1]) < weights[2])
        {
            chosen = due[Draw(static_cast<int>(due.size()))];
        }
        else
        {
            chosen = PickKnown(known);
        }
    }
    Entry& entry = EntryOf(chosen);
    entry.m_met = true;
    entry.m_returnBy = -1;
    return chosen;
}

void CFactPicker::Left(const Problem& problem, char outcome, long long now)
{
    Entry& entry = EntryOf(problem);
    if (entry.m_startRank < 0)
    {
        // Met for the first time: it starts as this first outcome shows it.
        entry.m_startRank = outcome == Learning::kQuick ? 2 : outcome == Learning::kSlow ? 1 : 0;
    }
    Learning::Record(entry.m_state, outcome, now);
    entry.m_met = true;
    if (entry.m_state.m_needs > 0)
    {
        const long long due = m_picked + kReturnWithin;
        entry.m_returnBy = entry.m_returnBy >= 0 ? std::min(entry.m_returnBy, due) : due;
    }
    else
    {
        entry.m_returnBy = -1;
    }
    if (Rank(entry) > entry.m_startRank &&
        std::find(m_rose.begin(), m_rose.end(), problem) == m_rose.end())
    {
        m_rose.push_back(problem);
    }
}

int CFactPicker::Unknown(ProblemKind kind, int range) const
{
    int unknown = 0;
    const int count = Problems::Count(kind, range);
    for (int number = 0; number < count; ++number)
    {
        const auto found = m_entries.find(Problems::At(kind, range, number));
        if (found == m_entries.end() || !found->second.m_met || !found->second.m_state.m_recorded ||
            !Learning::IsKnown(found->second.m_state))
        {
            ++unknown;
        }
    }
    return unknown;
}

LearningState CFactPicker::StateOf(const Problem& problem) const
{
    const auto found = m_entries.find(problem);
    return found != m_entries.end() ? found->second.m_state : LearningState();
}

std::vector<Problem> CFactPicker::Learnt() const
{
    std::vector<Problem> learnt;
    for (const Problem& problem : m_rose)
    {
        const Entry& entry = m_entries.at(problem);
        if (Rank(entry) > entry.m_startRank)
        {
            learnt.push_back(problem);
        }
    }
    return learnt;
}
