// PracticeRules: the checks of one game's practice and of a kept record, the adding of a
// game to the record, and the one-word text form of a fact.
#include "learn/PracticeRules.h"

#include "learn/Learning.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace PracticeRules
{
namespace
{
constexpr int kSmallestNumber = 1;
constexpr int kLargestFactor = 10;
// The kind, the two numbers, and the five counts and times. ToWord writes them in this order and
// FromWord reads them back in it, so all three change together.
constexpr int kCountFields = 8;
// The largest number a problem shows: a difference's first number, 99 + 99.
constexpr int kLargestNumber = 2 * kLargestRange;

// Both ends belong to the range. Callers pass int and long long alike, and everything is compared
// as long long.
bool Within(long long value, long long low, long long high)
{
    return value >= low && value <= high;
}

// The sum of two counts of at most kMostKeptShown each, never beyond it.
long long Capped(long long a, long long b, long long most = kMostKeptShown)
{
    return std::min(a + b, most);
}

// Counts and times of a fact fit together, with at most `most` showings.
bool CountsFit(const PracticeFact& fact, long long most)
{
    // The order of the checks matters: once the showings are bounded, so are the answers and then
    // the slowest time, and the last product cannot overflow. Without an answer both times must be
    // 0. With 3 answers and a slowest of 4000 ms, the sum must lie from 4000 to 12000.
    return Within(fact.m_shown, 1, most) && Within(fact.m_answered, 0, fact.m_shown) &&
           Within(fact.m_fell, 0, fact.m_shown) && fact.m_answered + fact.m_fell <= fact.m_shown &&
           Within(fact.m_slowestMs, 0, fact.m_answered > 0 ? kLongestAnswerMs : 0) &&
           Within(fact.m_totalMs, fact.m_slowestMs, fact.m_answered * fact.m_slowestMs);
}

// A run of digits without a leading zero (a lone "0" aside), up to a limit; `text` moves
// past it.
bool ReadNumber(const char*& text, long long& value)
{
    // The limit is tested after each digit, so the next multiplication by ten stays far inside a
    // long long. A full game's largest time sum, 10007 answers of 60000 ms, is 600420000 and fits
    // well below it.
    constexpr long long kLimit = 1000000000000LL;
    const char* start = text;
    value = 0;
    while (*text >= '0' && *text <= '9')
    {
        value = value * 10 + (*text - '0');
        if (value > kLimit)
        {
            return false;
        }
        ++text;
    }
    // "0" and "70" pass; "07" and an empty run do not.
    return text != start && (text - start == 1 || *start != '0');
}

// The counts of `other` added to those of `sum`, never beyond kMostKeptShown, the slowest
// time the slower of the two.
void AddCounts(PracticeFact& sum, const PracticeFact& other)
{
    // Each count is cut to the room the one before it leaves, so answers and falls together never
    // exceed the showings. A record with 100000000 shown, 60000000 answered and 40000000 fallen,
    // given 10 more answers, stays at 100000000 shown, has 60000010 answered and drops to 39999990
    // fallen.
    const long long shown = Capped(sum.m_shown, other.m_shown);
    const long long answered = std::min(Capped(sum.m_answered, other.m_answered), shown);
    const long long fell = std::min(Capped(sum.m_fell, other.m_fell), shown - answered);
    const long long slowest = std::max(sum.m_slowestMs, other.m_slowestMs);
    // For facts that passed CountsFit the clamp's bounds are in order: there is at least one
    // answer, and the slowest time is no longer than kLongestAnswerMs.
    sum.m_totalMs = answered > 0 ? std::clamp(sum.m_totalMs + other.m_totalMs, slowest,
                                              answered * kLongestAnswerMs)
                                 : 0;
    sum.m_slowestMs = answered > 0 ? slowest : 0;
    sum.m_shown = shown;
    sum.m_answered = answered;
    sum.m_fell = fell;
}
} // namespace

bool IsProblem(ProblemKind kind, int left, int right)
{
    switch (kind)
    {
    case PK_PLUS:
        return Within(left, kSmallestNumber, kLargestRange) &&
               Within(right, kSmallestNumber, kLargestRange);
    case PK_MINUS:
        // A difference is bounded by its subtrahend and its result, not by its first number. The
        // subtraction is done as long long so that an extreme pair of ints cannot overflow.
        return Within(right, kSmallestNumber, kLargestRange) &&
               Within(static_cast<long long>(left) - right, kSmallestNumber, kLargestRange);
    case PK_TIMES:
        return Within(left, kSmallestNumber, kLargestFactor) &&
               Within(right, kSmallestNumber, kLargestFactor);
    case PK_DIVIDE:
        // The divisor's range comes first because it keeps a zero away from the remainder and the
        // division. 56 : 8 passes with the result 7; 57 : 8 leaves a remainder and fails.
        return Within(right, kSmallestNumber, kLargestFactor) && left % right == 0 &&
               Within(left / right, kSmallestNumber, kLargestFactor);
    }
    return false;
}

bool IsPossible(const PracticeFact& fact)
{
    if (!IsProblem(fact.m_kind, fact.m_left, fact.m_right) || !CountsFit(fact, kMostShown) ||
        static_cast<long long>(fact.m_outcomes.size()) > fact.m_shown)
    {
        return false;
    }
    if (fact.m_outcomes.empty())
    {
        return true;
    }
    long long answers = 0;
    long long misses = 0;
    for (const char outcome : fact.m_outcomes)
    {
        if (outcome == Learning::kQuick || outcome == Learning::kSlow)
        {
            ++answers;
        }
        else if (outcome == Learning::kMissed)
        {
            ++misses;
        }
        else
        {
            return false;
        }
    }
    // Misses may outnumber falls, since an apple that passed the bottom of the screen is a miss
    // but no fall. With 5 shown, 3 answered and 1 fallen, "qsqmm" fits.
    return answers == fact.m_answered && misses >= fact.m_fell;
}

bool IsPossibleGame(const std::vector<PracticeFact>& facts)
{
    if (facts.empty() || static_cast<long long>(facts.size()) > kMostApplesPerGame)
    {
        return false;
    }
    std::set<std::tuple<int, int, int>> problems;
    long long apples = 0;
    for (const PracticeFact& fact : facts)
    {
        // The insertion fails for a kind and pair of numbers already in the set, which is how a
        // repeated problem is found.
        if (!IsPossible(fact) || !problems.insert({fact.m_kind, fact.m_left, fact.m_right}).second)
        {
            return false;
        }
        apples += fact.m_shown; // each at most kMostShown, of at most kMostApplesPerGame facts
        if (apples > kMostApplesPerGame)
        {
            return false;
        }
    }
    return true;
}

std::string OutcomesOf(const PracticeFact& fact)
{
    if (!fact.m_outcomes.empty())
    {
        return fact.m_outcomes;
    }
    // The clamps keep a negative or huge count from becoming an enormous string length. Falls come
    // first so that the answers can make up for them: 1 fall and 2 answers with a slowest of 4200
    // ms give "mqq", which takes a new problem to box 0, then 1, then 2, where it is known.
    const long long falls = std::clamp(fact.m_fell, 0LL, kMostShown);
    const long long answers = std::clamp(fact.m_answered, 0LL, kMostShown);
    return std::string(static_cast<std::size_t>(falls), Learning::kMissed) +
           std::string(static_cast<std::size_t>(answers),
                       fact.m_slowestMs <= Learning::kQuickMs ? Learning::kQuick : Learning::kSlow);
}

bool IsSound(const PracticeFact& fact)
{
    // A state that was not recorded is not checked, because StateOf ignores its numbers and reads
    // the counts instead.
    return IsProblem(fact.m_kind, fact.m_left, fact.m_right) && CountsFit(fact, kMostKeptShown) &&
           (!fact.m_state.m_recorded || Learning::IsSound(fact.m_state)) &&
           Within(fact.m_seen, 0, Learning::kLatestTime);
}

PracticeFact Added(const PracticeFact& kept, const PracticeFact& game, long long now)
{
    PracticeFact result = kept;
    // Outcomes belong to one game; the kept record carries only their effect on the state.
    result.m_outcomes.clear();
    AddCounts(result, game);
    // The outcomes are applied in order, since "qm" ends in box 0 and "mq" in box 1.
    for (const char outcome : OutcomesOf(game))
    {
        Learning::Record(result.m_state, outcome, now);
    }
    // With neither answers nor falls in the counts, FromCounts asks for two quick answers. It also
    // marks the state as recorded, so the next game moves it on instead of starting again in box
    // 1.
    if (!result.m_state.m_recorded)
    {
        // Shown only, never answered nor missed (still falling when the game was left): the
        // state its counts speak for, as the Lernstand coloured such a problem before.
        result.m_state = Learning::FromCounts(result);
    }
    result.m_seen = std::clamp(now, 0LL, Learning::kLatestTime);
    return result;
}

PracticeFact Joined(const PracticeFact& first, const PracticeFact& second)
{
    // The later record supplies the state and the time seen; on a tie the first one does.
    PracticeFact result = second.m_seen > first.m_seen ? second : first;
    // The counts go back to the first record's before the second's are added, otherwise a later
    // second record would count twice. With 4 and 6 showings the result is 10, not 12.
    result.m_shown = first.m_shown;
    result.m_answered = first.m_answered;
    result.m_fell = first.m_fell;
    result.m_totalMs = first.m_totalMs;
    result.m_slowestMs = first.m_slowestMs;
    AddCounts(result, second);
    return result;
}

// 12 - 5 gives row 7 and column 5; 56 : 8 gives row 7 and column 8.
void TableNumbers(const PracticeFact& fact, int& row, int& column)
{
    column = fact.m_right;
    switch (fact.m_kind)
    {
    case PK_MINUS:
        row = fact.m_left - fact.m_right;
        break;
    case PK_DIVIDE:
        row = fact.m_right != 0 ? fact.m_left / fact.m_right : 0;
        break;
    default:
        row = fact.m_left;
        break;
    }
}

std::string ToWord(const PracticeFact& fact)
{
    std::string word = std::to_string(static_cast<int>(fact.m_kind)) + ',' +
                       std::to_string(fact.m_left) + ',' + std::to_string(fact.m_right) + ',' +
                       std::to_string(fact.m_shown) + ',' + std::to_string(fact.m_answered) + ',' +
                       std::to_string(fact.m_fell) + ',' + std::to_string(fact.m_totalMs) + ',' +
                       std::to_string(fact.m_slowestMs);
    // No comma is written without outcomes, because FromWord refuses a word that ends in one.
    if (!fact.m_outcomes.empty())
    {
        word += ',' + fact.m_outcomes;
    }
    return word;
}

// The fact is written only after the whole word has been accepted, so a refused word leaves it as
// it was.
bool FromWord(const char* word, PracticeFact& fact)
{
    long long fields[kCountFields] = {};
    for (int i = 0; i < kCountFields; ++i)
    {
        if (!ReadNumber(word, fields[i]))
        {
            return false;
        }
        // Commas between the counts; the last one ends the word or the outcomes follow.
        if (i + 1 < kCountFields && *word++ != ',')
        {
            return false;
        }
    }
    std::string letters;
    if (*word == ',')
    {
        for (++word; *word != '\0'; ++word)
        {
            if ((*word != Learning::kQuick && *word != Learning::kSlow &&
                 *word != Learning::kMissed) ||
                static_cast<long long>(letters.size()) >= kMostShown)
            {
                return false;
            }
            letters.push_back(*word);
        }
        if (letters.empty())
        {
            return false;
        }
    }
    else if (*word != '\0')
    {
        return false;
    }
    // These bounds must come before the casts below: a field can be as large as ReadNumber's
    // limit, which fits neither an int nor the enum.
    if (fields[0] > PK_DIVIDE || fields[1] > kLargestNumber || fields[2] > kLargestNumber)
    {
        return false;
    }
    fact.m_kind = static_cast<ProblemKind>(fields[0]);
    fact.m_left = static_cast<int>(fields[1]);
    fact.m_right = static_cast<int>(fields[2]);
    fact.m_shown = fields[3];
    fact.m_answered = fields[4];
    fact.m_fell = fields[5];
    fact.m_totalMs = fields[6];
    fact.m_slowestMs = fields[7];
    fact.m_outcomes = letters;
    return true;
}
} // namespace PracticeRules
