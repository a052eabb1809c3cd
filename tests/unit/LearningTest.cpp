// The learning model without a window: how outcomes move a problem's state and colour, what
// a kept record may hold and how a game is added to it, which problem Üben picks next (a
// table of draws under fixed records, with seeded generators) and how the pace follows the
// child.
#include "learn/Learning.h"
#include "learn/CFactPicker.h"
#include "learn/CPace.h"
#include "learn/PracticeRules.h"
#include "learn/Problem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr long long kNow = 1800000000; // a calendar second in 2027

TEST(Learning, OutcomesMoveTheStateAndItsColour)
{
    struct SCase
    {
        const char* m_outcomes;
        int m_box;
        int m_needs;
        Learning::EMastery m_mastery;
    };
    const SCase cases[] = {
        {"q", 2, 0, Learning::MASTERY_QUICK}, // a first quick answer: known
        {"s", 1, 0, Learning::MASTERY_SLOW},
        {"m", 0, 2, Learning::MASTERY_PRACTISE},
        {"mq", 1, 1, Learning::MASTERY_SLOW},
        {"mqq", 2, 0, Learning::MASTERY_QUICK},   // missed, then quick twice: green again
        {"ms", 0, 2, Learning::MASTERY_PRACTISE}, // a slow answer does not catch up
        {"qs", 1, 0, Learning::MASTERY_SLOW},     // a slow answer takes a known one back
        {"qqs", 2, 0, Learning::MASTERY_QUICK},
        {"qqqqqqqq", Learning::kTopBox, 0, Learning::MASTERY_QUICK},
        {"qqqqm", 0, 2, Learning::MASTERY_PRACTISE},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_outcomes);
        PracticeFact fact;
        fact.m_shown = 1;
        long long now = kNow;
        for (const char* outcome = c.m_outcomes; *outcome != '\0'; ++outcome)
        {
            Learning::Record(fact.m_state, *outcome, now += 60);
        }
        EXPECT_EQ(fact.m_state.m_box, c.m_box);
        EXPECT_EQ(fact.m_state.m_needs, c.m_needs);
        EXPECT_EQ(Learning::MasteryOf(fact), c.m_mastery);
        EXPECT_TRUE(Learning::IsSound(fact.m_state));
        EXPECT_EQ(fact.m_state.m_due, now + Learning::DueAfter(c.m_box));
    }
}

TEST(Learning, KnownSinceIsWhenAProblemLastBecameKnown)
{
    LearningState state;
    Learning::Record(state, Learning::kMissed, kNow);
    Learning::Record(state, Learning::kQuick, kNow + 10);
    EXPECT_EQ(state.m_learnt, 0);
    Learning::Record(state, Learning::kQuick, kNow + 20);
    EXPECT_EQ(state.m_learnt, kNow + 20);
    Learning::Record(state, Learning::kQuick, kNow + 30); // still known: the time stays
    EXPECT_EQ(state.m_learnt, kNow + 20);

    // The week starts on Monday at midnight: Friday 18 December 2026, 15:30.
    std::tm friday{};
    friday.tm_wday = 5;
    friday.tm_hour = 15;
    friday.tm_min = 30;
    EXPECT_EQ(Learning::WeekStart(kNow, friday), kNow - 4 * Learning::kDay - 15 * 3600 - 1800);
}

TEST(PracticeRules, KeptRecordsOutOfBoundsAreNotSound)
{
    PracticeFact good;
    good.m_kind = PK_TIMES;
    good.m_left = 7;
    good.m_right = 8;
    good.m_shown = 5;
    good.m_answered = 3;
    good.m_fell = 1;
    good.m_totalMs = 9000;
    good.m_slowestMs = 4000;
    good.m_state.m_box = 2;
    good.m_state.m_recorded = true;
    ASSERT_TRUE(PracticeRules::IsSound(good));
    struct SCase
    {
        const char* m_what;
        void (*m_spoil)(PracticeFact&);
    };
    const SCase cases[] = {
        {"a divisor of 0", [](PracticeFact& f) { f.m_kind = PK_DIVIDE, f.m_right = 0; }},
        {"a factor beyond 10", [](PracticeFact& f) { f.m_left = 11; }},
        {"the smallest int", [](PracticeFact& f) { f.m_left = INT_MIN; }},
        {"never shown", [](PracticeFact& f) { f.m_shown = f.m_answered = f.m_fell = 0; }},
        {"shown beyond the bound", [](PracticeFact& f) { f.m_shown = 1LL << 62; }},
        {"answered beyond shown", [](PracticeFact& f) { f.m_answered = 6; }},
        {"answered and fell beyond shown", [](PracticeFact& f) { f.m_fell = 3; }},
        {"a negative count", [](PracticeFact& f) { f.m_fell = -1; }},
        {"a time beyond the answers", [](PracticeFact& f) { f.m_totalMs = 200000; }},
        {"a slowest beyond the longest", [](PracticeFact& f) { f.m_slowestMs = 60001; }},
        {"a box beyond the top", [](PracticeFact& f) { f.m_state.m_box = 6; }},
        {"needs beyond a miss", [](PracticeFact& f) { f.m_state.m_needs = 3; }},
        {"needs in a high box", [](PracticeFact& f) { f.m_state.m_needs = 1; }},
        {"a due time before 1970", [](PracticeFact& f) { f.m_state.m_due = -1; }},
        {"a time beyond the clock", [](PracticeFact& f) { f.m_seen = 1LL << 40; }},
    };
    for (const SCase& c : cases)
    {
        PracticeFact spoilt = good;
        c.m_spoil(spoilt);
        EXPECT_FALSE(PracticeRules::IsSound(spoilt)) << c.m_what;
    }
}

TEST(PracticeRules, AddingAGameSaturatesAndMovesTheState)
{
    PracticeFact kept;
    kept.m_kind = PK_PLUS;
    kept.m_left = 3;
    kept.m_right = 4;
    kept.m_shown = PracticeRules::kMostKeptShown;
    kept.m_answered = PracticeRules::kMostKeptShown - 1;
    kept.m_totalMs = kept.m_answered * 1000;
    kept.m_slowestMs = 1000;
    kept.m_state.m_recorded = true;
    PracticeFact game = kept;
    game.m_shown = 3;
    game.m_answered = 2;
    game.m_fell = 1;
    game.m_totalMs = 2000;
    game.m_slowestMs = 1500;
    game.m_outcomes = "qmq";
    ASSERT_TRUE(PracticeRules::IsPossible(game));
    const PracticeFact sum = PracticeRules::Added(kept, game, kNow);
    EXPECT_EQ(sum.m_shown, PracticeRules::kMostKeptShown);
    EXPECT_LE(sum.m_answered + sum.m_fell, sum.m_shown);
    EXPECT_EQ(sum.m_slowestMs, 1500);
    EXPECT_EQ(sum.m_seen, kNow);
    EXPECT_EQ(sum.m_state.m_needs, 1); // the miss, then one quick answer
    EXPECT_TRUE(PracticeRules::IsSound(sum));

    // Outcomes must fit the counts of the game they come with.
    for (const char* outcomes : {"qq", "qmqq", "qxq", "sss"})
    {
        game.m_outcomes = outcomes;
        EXPECT_FALSE(PracticeRules::IsPossible(game)) << outcomes;
    }
}

// Picks `count` apples with the record, answering each as `answer` says; returns the
// picked problems in order.
std::vector<Problem> PickGame(CFactPicker& picker, ProblemKind kind, int range, int count,
                              char (*answer)(const Problem&))
{
    std::vector<Problem> picked;
    for (int i = 0; i < count; ++i)
    {
        const Problem problem = picker.Next(kind, range, {}, kNow);
        picked.push_back(problem);
        picker.Left(problem, answer(problem), kNow + i);
    }
    return picked;
}

// A record of the whole Einmaleins, every problem known in a box.
std::vector<PracticeFact> KnownTable(int box, long long due)
{
    std::vector<PracticeFact> record;
    for (int number = 0; number < Problems::Count(PK_TIMES, 99); ++number)
    {
        const Problem problem = Problems::At(PK_TIMES, 99, number);
        PracticeFact fact;
        fact.m_kind = problem.m_kind;
        fact.m_left = problem.m_left;
        fact.m_right = problem.m_right;
        fact.m_shown = fact.m_answered = 3;
        fact.m_state.m_box = box;
        fact.m_state.m_due = due;
        fact.m_state.m_recorded = true;
        record.push_back(fact);
    }
    return record;
}

TEST(FactPicker, AMissedProblemComesBackWithinFiveApplesUntilItIsCaughtUp)
{
    const Problem missed{PK_TIMES, 7, 8};
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        std::srand(seed);
        CFactPicker picker;
        picker.Load(PK_TIMES, KnownTable(3, kNow + Learning::kDay));
        // It was missed just before; when it comes back it is missed once more, then
        // answered quickly. Every other problem is answered quickly.
        picker.Left(missed, Learning::kMissed, kNow);
        int missesLeft = 1;
        long long leftAt = 0; // the apple after which 7 · 8 last left play (-1: done)
        int returns = 0;
        for (int apple = 1; apple <= 200; ++apple)
        {
            const Problem problem = picker.Next(PK_TIMES, 99, {}, kNow);
            if (problem == missed && leftAt >= 0)
            {
                EXPECT_LE(apple - leftAt, CFactPicker::kReturnWithin) << "apple " << apple;
                ++returns;
                const char outcome = missesLeft-- > 0 ? Learning::kMissed : Learning::kQuick;
                picker.Left(problem, outcome, kNow);
                leftAt = picker.StateOf(missed).m_needs > 0 ? apple : -1;
                continue;
            }
            // Every other apple, and 7 · 8 once caught up, answered quickly; it was due back
            // by now at the latest.
            EXPECT_TRUE(leftAt < 0 || apple - leftAt < CFactPicker::kReturnWithin)
                << "apple " << apple;
            picker.Left(problem, Learning::kQuick, kNow);
        }
        // After the first miss: the second, then two quick answers.
        EXPECT_GE(returns, 3);
        EXPECT_TRUE(Learning::IsKnown(picker.StateOf(missed)));
        const std::vector<Problem> learnt = picker.Learnt();
        EXPECT_TRUE(learnt.empty()) << "7 · 8 started known and ends known";
    }
}

TEST(FactPicker, NewProblemsEnterAFewAtATime)
{
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        std::srand(seed);
        CFactPicker picker;
        picker.Load(PK_PLUS, {});
        // Every answer slow: nothing becomes known, so no more than the working set enters.
        const std::vector<Problem> slow =
            PickGame(picker, PK_PLUS, 20, 300, [](const Problem&) { return Learning::kSlow; });
        EXPECT_EQ(std::set<Problem>(slow.begin(), slow.end()).size(),
                  static_cast<std::size_t>(CFactPicker::kWorkingSet))
            << "seed " << seed;
        // Every answer quick: each new one is known at once and the next may enter.
        CFactPicker quick;
        quick.Load(PK_PLUS, {});
        const std::vector<Problem> all =
            PickGame(quick, PK_PLUS, 10, 300, [](const Problem&) { return Learning::kQuick; });
        EXPECT_GT(std::set<Problem>(all.begin(), all.end()).size(), 40u) << "seed " << seed;
        for (const Problem& problem : all)
        {
            EXPECT_TRUE(Problems::InRange(problem, 10));
        }
    }
}

TEST(FactPicker, KnownProblemsComeBackTheDueOnesFirst)
{
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        std::srand(seed);
        CFactPicker picker;
        std::vector<PracticeFact> record = KnownTable(Learning::kTopBox, kNow + Learning::kDay);
        for (PracticeFact& fact : record)
        {
            if (fact.m_left == 1)
            {
                fact.m_state.m_due = kNow - 1; // the ten problems 1 · b are due again
            }
        }
        picker.Load(PK_TIMES, record);
        const std::vector<Problem> picked =
            PickGame(picker, PK_TIMES, 99, 2000, [](const Problem&) { return Learning::kQuick; });
        // Each due one is picked before long (and is then due again only in two weeks); the
        // ninety others in the top box come a sixteenth as often until then, yet all come.
        std::set<Problem> early;
        for (std::size_t i = 0; i < 40; ++i)
        {
            if (picked[i].m_left == 1)
            {
                early.insert(picked[i]);
            }
        }
        EXPECT_EQ(early.size(), 10u) << "seed " << seed;
        EXPECT_EQ(std::set<Problem>(picked.begin(), picked.end()).size(), 100u);
    }
}

TEST(FactPicker, ASeedRepeatsTheDraws)
{
    const auto game = []
    {
        std::srand(42);
        CFactPicker picker;
        picker.Load(PK_MINUS, {});
        return PickGame(picker, PK_MINUS, 99, 100,
                        [](const Problem& p) {
                            return (p.m_left + p.m_right) % 3 == 0 ? Learning::kMissed
                                                                   : Learning::kQuick;
                        });
    };
    EXPECT_EQ(game(), game());
}

TEST(Pace, FollowsTheShareOfApplesStruck)
{
    CPace pace;
    pace.Start();
    EXPECT_EQ(pace.Interval(), CPace::kStart);
    for (int i = 0; i < 100; ++i)
    {
        pace.Struck(0.3f, 0);
    }
    EXPECT_EQ(pace.Interval(), CPace::kShortest);
    for (int i = 0; i < 5; ++i)
    {
        pace.Missed();
    }
    EXPECT_GT(pace.Interval(), 3.0f) << "five misses slow it down within a few apples";
    for (int i = 0; i < 100; ++i)
    {
        pace.Missed();
    }
    EXPECT_EQ(pace.Interval(), CPace::kLongest);

    // It keeps to the child's answer time while much is still to be learnt, and runs ahead
    // of it only once nearly everything is known.
    pace.Start();
    for (int i = 0; i < 100; ++i)
    {
        pace.Struck(2.0f, CPace::kFewUnknown + 1);
    }
    EXPECT_FLOAT_EQ(pace.Interval(), 2.0f);
    for (int i = 0; i < 100; ++i)
    {
        pace.Struck(2.0f, CPace::kFewUnknown);
    }
    EXPECT_FLOAT_EQ(pace.Interval(), CPace::kRunAhead * 2.0f);

    // A child who strikes an apple the likelier the more time there is: from nothing at
    // half a second to every one at five seconds. The struck share settles near the aim.
    std::srand(3);
    pace.Start();
    int struck = 0;
    constexpr int kApples = 4000;
    for (int i = 0; i < kApples; ++i)
    {
        const float chance = (pace.Interval() - 0.5f) / 4.5f;
        const bool hit = static_cast<float>(std::rand() % 1000) < chance * 1000.0f;
        struck += i >= kApples / 2 && hit ? 1 : 0;
        if (hit)
        {
            pace.Struck(0.1f, 0);
        }
        else
        {
            pace.Missed();
        }
    }
    const double share = static_cast<double>(struck) / (kApples / 2);
    EXPECT_NEAR(share, CPace::kAim, 0.03);
}
} // namespace
