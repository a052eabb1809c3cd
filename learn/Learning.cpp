// Learning: the moves of the learning state and the colour rule.
#include "learn/Learning.h"

#include <algorithm>

namespace Learning
{
char AnswerOutcome(long long ms)
{
    return ms <= kQuickMs ? kQuick : kSlow;
}

long long DueAfter(int box)
{
    // Missed and new problems are due at once; a known one after one, three, seven and
    // fourteen days.
    constexpr long long kWaits[kTopBox + 1] = {0, 0, kDay, 3 * kDay, 7 * kDay, 14 * kDay};
    return kWaits[std::clamp(box, 0, kTopBox)];
}

bool IsKnown(const LearningState& state)
{
    return state.m_box >= kKnownBox && state.m_needs == 0;
}

bool IsDue(const LearningState& state, long long now)
{
    return state.m_due <= now;
}

void Record(LearningState& state, char outcome, long long now)
{
    if (outcome != kQuick && outcome != kSlow && outcome != kMissed)
    {
        return;
    }
    if (!state.m_recorded)
    {
        // A problem met for the first time starts in the first box: one quick answer makes
        // it known, as a missed one needs two.
        state = LearningState();
        state.m_box = 1;
    }
    const bool wasKnown = state.m_recorded && IsKnown(state);
    switch (outcome)
    {
    case kQuick:
        state.m_box = std::min(state.m_box + 1, kTopBox);
        state.m_needs = std::max(state.m_needs - 1, 0);
        break;
    case kSlow:
        if (state.m_box >= kKnownBox)
        {
            --state.m_box;
        }
        break;
    case kMissed:
        state.m_box = 0;
        state.m_needs = kNeedsAfterMiss;
        break;
    }
    now = std::clamp(now, 0LL, kLatestTime);
    state.m_due = std::min(now + DueAfter(state.m_box), kLatestTime);
    if (!wasKnown && IsKnown(state))
    {
        state.m_learnt = now;
    }
    state.m_recorded = true;
}

bool IsSound(const LearningState& state)
{
    const auto within = [](long long value, long long low, long long high)
    { return value >= low && value <= high; };
    // A problem that needs quick answers was missed into box 0 and has had fewer quick
    // answers since than it needs.
    return within(state.m_box, 0, kTopBox) && within(state.m_needs, 0, kNeedsAfterMiss) &&
           (state.m_needs == 0 || state.m_box + state.m_needs <= kNeedsAfterMiss) &&
           within(state.m_due, 0, kLatestTime) && within(state.m_learnt, 0, kLatestTime);
}

LearningState FromCounts(const PracticeFact& fact)
{
    LearningState state;
    state.m_recorded = true;
    if (fact.m_shown <= 0)
    {
        return state;
    }
    if (fact.m_fell >= fact.m_answered)
    {
        state.m_needs = kNeedsAfterMiss;
    }
    else
    {
        state.m_box = fact.m_fell == 0 && fact.m_slowestMs <= kQuickMs ? kKnownBox : 1;
    }
    return state;
}

LearningState StateOf(const PracticeFact& fact)
{
    return fact.m_state.m_recorded ? fact.m_state : FromCounts(fact);
}

EMastery MasteryOf(const PracticeFact& fact)
{
    if (fact.m_shown <= 0)
    {
        return MASTERY_NOT_MET;
    }
    const LearningState state = StateOf(fact);
    if (state.m_needs >= kNeedsAfterMiss)
    {
        return MASTERY_PRACTISE;
    }
    return IsKnown(state) ? MASTERY_QUICK : MASTERY_SLOW;
}

long long WeekStart(long long now, const std::tm& local)
{
    // tm_wday counts from Sunday (0); Monday is the first day of the German week.
    const int daysSinceMonday = (local.tm_wday + 6) % 7;
    const long long sinceMidnight = static_cast<long long>(local.tm_hour) * 3600 +
                                    static_cast<long long>(local.tm_min) * 60 + local.tm_sec;
    return now - sinceMidnight - static_cast<long long>(daysSinceMonday) * kDay;
}
} // namespace Learning
