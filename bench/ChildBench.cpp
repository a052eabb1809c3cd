// A simulated child playing the Einmaleins, in normal play and in Üben, with the game's own
// learning model (learn/) and no window: how many apples it takes until every problem of the
// table is green, the share of apples that carried a problem the child did not know, and the
// share of apples struck a game. The play follows the game's rules (an apple every interval,
// 3.5 s at first and half a second less every 90 s in normal play, the pace of CPace in
// Üben; it reaches a horse 22.3 s after it appeared where it falls on one, leaves play past
// the bottom after 32.5 s; three hits fell a horse, two fallen horses end the game).
//
// The model child:
// - knows each problem quickly, slowly or not at all; it answers the lowest apple whose
//   problem it knows (one Space strikes every apple with that result) and lets the others
//   fall; a fast child answers a quickly known problem in 1.5 to 3.5 s, a slow child in 2.5
//   to 5 s, and a slowly known problem in 5.5 to 8 s;
// - learns a problem it does not know after two showings with its answer (an Üben miss
//   shows it) or, without the answer, after eight apples carrying it; a slowly known problem
//   becomes quick after three right answers;
// - plays two games a day, and after every fifth day pauses ten days; a problem it has not
//   met for a week or more is forgotten one step (quick to slow, slow to not known) with a
//   chance of one in four.
//
//   quorbel_child            prints the figures of a fast and a slow child
//   quorbel_child --check    the same, and fails when Üben misses its goals: a child who
//                            misses 20 of the 100 problems reaches all green within 50 games in
//                            at most a third of the apples normal play needs (or normal play
//                            never gets there), and strikes 75 % to 90 % of the apples in Üben,
//                            fast and slow alike
#include "learn/CFactPicker.h"
#include "learn/CPace.h"
#include "learn/CPracticeLog.h"
#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "learn/Problem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr ProblemKind kKind = PK_TIMES;
constexpr int kRange = 99; // the whole Einmaleins: 100 problems
constexpr int kGames = 50;
constexpr int kUnknown = 20;
constexpr float kStep = 0.05f;
constexpr float kHorseAge = 22.3f;
constexpr float kBottomAge = 32.5f;
constexpr int kHitsToFall = 3;
// The share of start columns whose apples fall on a horse: 0 to 209 and 527 to 735 of 736.
constexpr int kColumns = 736;
constexpr int kLeftEnd = 210;
constexpr int kRightStart = 527;
constexpr long long kStart = 1800000000; // the first day, a calendar second
constexpr float kLongestGame = 3600.0f;

enum EKnowing
{
    KNOWS_NOT,
    KNOWS_SLOWLY,
    KNOWS_QUICKLY
};

struct Knowledge
{
    EKnowing m_knowing = KNOWS_NOT;
    int m_lessons = 0;      // showings with the answer
    int m_showings = 0;     // apples seen without it
    int m_rightAnswers = 0; // since it is known slowly
    long long m_lastMet = 0;
};

struct Child
{
    const char* m_name;
    float m_quickFrom;
    float m_quickTo;
    std::map<Problem, Knowledge> m_knows;
};

struct SimApple
{
    Problem m_problem;
    int m_lane; // 0 left horse, 1 between the horses, 2 right horse
    float m_age = 0.0f;
    bool m_unknown = false;
};

struct Figures
{
    long long m_apples = 0;
    long long m_unknownApples = 0;
    long long m_applesToGreen = -1; // -1: never within the games
    int m_gameToGreen = -1;
    double m_struckShareSum = 0.0;
    int m_games = 0;
};

float Uniform(float from, float to)
{
    return from + (to - from) * static_cast<float>(std::rand() % 10001) / 10000.0f;
}

std::vector<Problem> Table()
{
    std::vector<Problem> table;
    for (int number = 0; number < Problems::Count(kKind, kRange); ++number)
    {
        table.push_back(Problems::At(kKind, kRange, number));
    }
    return table;
}

Child MakeChild(const char* name, float quickFrom, float quickTo, unsigned seed)
{
    Child child{name, quickFrom, quickTo, {}};
    std::vector<Problem> table = Table();
    std::srand(seed);
    // Twenty problems the child does not know, a fifth of the rest known slowly.
    for (std::size_t i = table.size() - 1; i > 0; --i)
    {
        std::swap(table[i], table[static_cast<std::size_t>(std::rand()) % (i + 1)]);
    }
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        Knowledge& knows = child.m_knows[table[i]];
        knows.m_knowing = i < kUnknown        ? KNOWS_NOT
                          : i < kUnknown + 16 ? KNOWS_SLOWLY
                                              : KNOWS_QUICKLY;
        knows.m_lastMet = kStart;
    }
    return child;
}

// The child's answer time for a problem it knows.
float AnswerTime(const Child& child, const Knowledge& knows)
{
    return knows.m_knowing == KNOWS_QUICKLY ? Uniform(child.m_quickFrom, child.m_quickTo)
                                            : Uniform(5.5f, 8.0f);
}

// A pause of a week or more lets the child forget a problem one step, with a chance of 1/4,
// once for each such pause.
void Forget(Child& child, long long now)
{
    for (auto& [problem, knows] : child.m_knows)
    {
        if (now - knows.m_lastMet < 7 * Learning::kDay)
        {
            continue;
        }
        knows.m_lastMet = now;
        if (knows.m_knowing != KNOWS_NOT && std::rand() % 4 == 0)
        {
            knows.m_knowing = knows.m_knowing == KNOWS_QUICKLY ? KNOWS_SLOWLY : KNOWS_NOT;
            knows.m_lessons = knows.m_showings = knows.m_rightAnswers = 0;
        }
    }
}

// Every problem of the table known (green) by the states as they stand.
bool AllKnown(const std::map<Problem, LearningState>& states)
{
    for (const Problem& problem : Table())
    {
        const auto found = states.find(problem);
        if (found == states.end() || !found->second.m_recorded || !Learning::IsKnown(found->second))
        {
            return false;
        }
    }
    return true;
}

// One game; adds its practice to the record and its figures to `figures`, and notes the
// apple after which every problem of the table was first known.
void PlayGame(Child& child, std::map<Problem, PracticeFact>& record, bool practising, long long now,
              Figures& figures)
{
    const std::vector<Problem> table = Table();
    CFactPicker picker;
    CPace pace;
    CPracticeLog log;
    if (practising)
    {
        std::vector<PracticeFact> facts;
        for (const auto& entry : record)
        {
            facts.push_back(entry.second);
        }
        picker.Load(kKind, facts);
        pace.Start();
    }
    float interval = practising ? pace.Interval() : 3.5f;
    float spawnTimer = 0.0f;
    float difficulty = 0.0f;
    float sinceAnswer = 1.0e9f;
    int hits[3] = {0, 0, 0};
    std::vector<SimApple> apples;
    bool busy = false;
    float busyLeft = 0.0f;
    int target = 0;
    int struck = 0;
    int missed = 0;
    // The learning state of every problem as the game goes, to see when all are known.
    std::map<Problem, LearningState> live;
    int fewestNotKnown = 1000;
    for (const auto& [problem, fact] : record)
    {
        live[problem] = Learning::StateOf(fact);
    }
    const auto leftPlay = [&](const SimApple& apple, bool wasStruck, char outcome, float seconds)
    {
        Learning::Record(live[apple.m_problem], outcome, now);
        if (std::getenv("QUORBEL_CHILD_TRACE") != nullptr)
        {
            int notKnown = 0;
            for (const Problem& problem : table)
            {
                notKnown += live.count(problem) && live[problem].m_recorded &&
                                    Learning::IsKnown(live[problem])
                                ? 0
                                : 1;
            }
            fewestNotKnown = std::min(fewestNotKnown, notKnown);
        }
        if (figures.m_applesToGreen < 0 && AllKnown(live))
        {
            figures.m_applesToGreen = figures.m_apples;
            figures.m_gameToGreen = figures.m_games + 1;
        }
        Knowledge& knows = child.m_knows[apple.m_problem];
        knows.m_lastMet = now;
        (wasStruck ? struck : missed)++;
        if (practising)
        {
            picker.Left(apple.m_problem, outcome, now);
            if (wasStruck)
            {
                pace.Struck(seconds, picker.Unknown(kKind, kRange));
            }
            else
            {
                pace.Missed();
            }
            interval = pace.Interval();
        }
        if (wasStruck && knows.m_knowing == KNOWS_SLOWLY && ++knows.m_rightAnswers >= 3)
        {
            knows.m_knowing = KNOWS_QUICKLY;
        }
        // Üben shows a missed problem with its answer.
        if (!wasStruck && practising && knows.m_knowing == KNOWS_NOT && ++knows.m_lessons >= 2)
        {
            knows.m_knowing = KNOWS_SLOWLY;
        }
    };
    for (float t = 0.0f; (hits[0] < kHitsToFall || hits[2] < kHitsToFall) && t < kLongestGame;
         t += kStep)
    {
        spawnTimer += kStep;
        if (spawnTimer >= interval)
        {
            spawnTimer = 0.0f;
            const int column = std::rand() % kColumns;
            SimApple apple;
            apple.m_lane = column < kLeftEnd ? 0 : column >= kRightStart ? 2 : 1;
            std::vector<Problem> inPlay;
            for (const SimApple& other : apples)
            {
                inPlay.push_back(other.m_problem);
            }
            apple.m_problem = practising
                                  ? picker.Next(kKind, kRange, inPlay, now)
                                  : table[static_cast<std::size_t>(std::rand()) % table.size()];
            Knowledge& knows = child.m_knows[apple.m_problem];
            apple.m_unknown = knows.m_knowing == KNOWS_NOT;
            if (!practising && knows.m_knowing == KNOWS_NOT && ++knows.m_showings >= 8)
            {
                knows.m_knowing = KNOWS_SLOWLY;
            }
            log.Shown(apple.m_problem);
            ++figures.m_apples;
            figures.m_unknownApples += apple.m_unknown ? 1 : 0;
            apples.push_back(apple);
        }
        if (!practising)
        {
            difficulty += kStep;
            if (difficulty >= 90.0f)
            {
                interval -= interval >= 1.0f ? 0.5f : 0.0f;
                difficulty = 0.0f;
            }
        }
        sinceAnswer += kStep;
        for (auto it = apples.begin(); it != apples.end();)
        {
            it->m_age += kStep;
            const bool onHorse = it->m_lane != 1 && it->m_age >= kHorseAge;
            if (onHorse || it->m_age >= kBottomAge)
            {
                hits[it->m_lane] += onHorse ? 1 : 0;
                log.Missed(it->m_problem, onHorse);
                const SimApple gone = *it;
                it = apples.erase(it);
                leftPlay(gone, false, Learning::kMissed, 0.0f);
                continue;
            }
            ++it;
        }
        if (busy && (busyLeft -= kStep) <= 0.0f)
        {
            busy = false;
            for (auto it = apples.begin(); it != apples.end();)
            {
                if (Problems::Result(it->m_problem) != target)
                {
                    ++it;
                    continue;
                }
                const float seconds = std::min(it->m_age, sinceAnswer);
                const char outcome = log.Answered(it->m_problem, seconds);
                const SimApple gone = *it;
                it = apples.erase(it);
                leftPlay(gone, true, outcome, seconds);
            }
            sinceAnswer = 0.0f;
        }
        if (!busy)
        {
            // The lowest apple the child knows an answer to.
            const SimApple* lowest = nullptr;
            for (const SimApple& apple : apples)
            {
                if (child.m_knows[apple.m_problem].m_knowing != KNOWS_NOT &&
                    (lowest == nullptr || apple.m_age > lowest->m_age))
                {
                    lowest = &apple;
                }
            }
            if (lowest != nullptr)
            {
                busy = true;
                target = Problems::Result(lowest->m_problem);
                busyLeft = AnswerTime(child, child.m_knows[lowest->m_problem]);
            }
        }
    }
    if (std::getenv("QUORBEL_CHILD_TRACE") != nullptr)
    {
        int known = 0;
        int needs = 0;
        for (const Problem& problem : table)
        {
            known += live.count(problem) && Learning::IsKnown(live[problem]) ? 1 : 0;
            needs += live.count(problem) && live[problem].m_needs > 0 ? 1 : 0;
        }
        std::printf("      %s game: %d struck, %d missed, interval %.2f; known %d, to catch up "
                    "%d; fewest not known %d\n",
                    practising ? "practice" : "normal", struck, missed, interval, known, needs,
                    fewestNotKnown);
    }
    for (const PracticeFact& fact : log.Take())
    {
        const Problem problem{fact.m_kind, fact.m_left, fact.m_right};
        PracticeFact& kept = record[problem];
        kept.m_kind = fact.m_kind;
        kept.m_left = fact.m_left;
        kept.m_right = fact.m_right;
        kept = PracticeRules::Added(kept, fact, now);
    }
    figures.m_struckShareSum += struck + missed > 0 ? double(struck) / (struck + missed) : 0.0;
    ++figures.m_games;
}

Figures Play(const char* name, float quickFrom, float quickTo, bool practising, unsigned seed)
{
    Child child = MakeChild(name, quickFrom, quickTo, seed);
    std::map<Problem, PracticeFact> record;
    Figures figures;
    long long day = 0;
    for (int game = 0; game < kGames; ++game)
    {
        // Two games a day; after every fifth day a pause of ten days.
        if (game > 0 && game % 2 == 0)
        {
            day += (game / 2) % 5 == 0 ? 11 : 1;
        }
        const long long now = kStart + day * Learning::kDay + (game % 2) * 3600;
        Forget(child, now);
        PlayGame(child, record, practising, now, figures);
        if (std::getenv("QUORBEL_CHILD_TRACE") != nullptr)
        {
            int counts[4] = {0, 0, 0, 0};
            int knowing[3] = {0, 0, 0};
            for (const Problem& problem : Table())
            {
                ++counts[record.count(problem) ? Learning::MasteryOf(record[problem]) : 0];
                ++knowing[child.m_knows[problem].m_knowing];
            }
            std::printf("    game %2d day %3lld: %lld apples; grey %d green %d yellow %d red %d; "
                        "child: not %d slow %d quick %d\n",
                        game + 1, day, figures.m_apples, counts[0], counts[1], counts[2], counts[3],
                        knowing[0], knowing[1], knowing[2]);
        }
    }
    return figures;
}

void Print(const char* mode, const Figures& figures)
{
    char green[96];
    if (figures.m_applesToGreen >= 0)
    {
        std::snprintf(green, sizeof(green), "all green after %lld apples (game %d)",
                      figures.m_applesToGreen, figures.m_gameToGreen);
    }
    else
    {
        std::snprintf(green, sizeof(green), "not all green within %d games", kGames);
    }
    std::printf("  %-7s %s; unknown problems on %.1f %% of %lld apples; %.1f %% struck a game\n",
                mode, green, 100.0 * figures.m_unknownApples / std::max(figures.m_apples, 1LL),
                figures.m_apples, 100.0 * figures.m_struckShareSum / figures.m_games);
}
} // namespace

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    struct SChild
    {
        const char* m_name;
        float m_quickFrom;
        float m_quickTo;
    };
    const SChild children[] = {{"fast", 1.5f, 3.5f}, {"slow", 2.5f, 5.0f}};
    // Three children of each kind, each with its own problems unknown and its own luck.
    const unsigned seeds[] = {11, 12, 13};
    bool failed = false;
    for (const SChild& child : children)
    {
        for (const unsigned seed : seeds)
        {
            std::printf("a %s child (seed %u) who misses %d of the %d problems of the "
                        "Einmaleins:\n",
                        child.m_name, seed, kUnknown, Problems::Count(kKind, kRange));
            const Figures normal =
                Play(child.m_name, child.m_quickFrom, child.m_quickTo, false, seed);
            const Figures practice =
                Play(child.m_name, child.m_quickFrom, child.m_quickTo, true, seed);
            Print("normal:", normal);
            Print("\xc3\x9c"
                  "ben:",
                  practice);
            const double share = practice.m_struckShareSum / practice.m_games;
            const bool reached = practice.m_applesToGreen >= 0;
            const bool fewer = reached && (normal.m_applesToGreen < 0 ||
                                           3 * practice.m_applesToGreen <= normal.m_applesToGreen);
            if (reached && normal.m_applesToGreen >= 0)
            {
                std::printf("  \xc3\x9c"
                            "ben needs %.2f of the apples of normal play\n",
                            double(practice.m_applesToGreen) / normal.m_applesToGreen);
            }
            if (!reached || !fewer || share < 0.75 || share > 0.90)
            {
                std::printf("  GOAL MISSED: all green within %d games in at most a third of "
                            "normal play's apples, 75 %% to 90 %% struck\n",
                            kGames);
                failed = true;
            }
        }
    }
    if (check)
    {
        std::printf("check: %s\n", failed ? "FAILED" : "ok");
        return failed ? 1 : 0;
    }
    return 0;
}
