// PracticeRules: the check of one game's practice of a problem and its one-word text form.
#include "scores/PracticeRules.h"

namespace PracticeRules
{
namespace
{
// Decides whether one game's counts for a problem could have come about, maps a problem to its
// place in the table, and turns a fact into one word of text and back. FromWord checks only the
// form and the size of the numbers; whether they make a real problem with consistent counts is
// left to IsPossible, so data read from text needs both, in that order.
constexpr int kSmallestNumber = 1;
constexpr int kLargestFactor = 10;
// ToWord writes this many numbers and FromWord reads them in the same order; a new field has to be
// added in all three places.
constexpr int kFields = 8;
// The largest number a problem shows: a difference's first number, 99 + 99.
constexpr int kLargestNumber = 2 * kLargestRange;

bool Within(long long value, long long low, long long high)
{
    return value >= low && value <= high;
}

// The smallest number applies to results too: 5 - 5 is no problem here, as its difference is 0.
bool IsProblem(ProblemKind kind, int left, int right)
{
    switch (kind)
    {
    case PK_PLUS:
        return Within(left, kSmallestNumber, kLargestRange) &&
               Within(right, kSmallestNumber, kLargestRange);
    case PK_MINUS:
        return Within(right, kSmallestNumber, kLargestRange) &&
               Within(left - right, kSmallestNumber, kLargestRange);
    case PK_TIMES:
        return Within(left, kSmallestNumber, kLargestFactor) &&
               Within(right, kSmallestNumber, kLargestFactor);
    case PK_DIVIDE:
        // The divisor's range is tested first, so the remainder and the quotient are never taken
        // with 0.
        return Within(right, kSmallestNumber, kLargestFactor) && left % right == 0 &&
               Within(left / right, kSmallestNumber, kLargestFactor);
    }
    return false;
}

// A run of digits without a leading zero (a lone "0" aside), up to a limit; `text` moves
// past it and the separator that must follow.
bool ReadField(const char*& text, char separator, long long& value)
{
    constexpr long long kLimit = 1000000000000LL;
    const char* start = text;
    value = 0;
    while (*text >= '0' && *text <= '9')
    {
        value = value * 10 + (*text - '0');
        // Tested after each digit, so the value stays far below overflow however long the run is.
        // The limit itself is still accepted.
        if (value > kLimit)
        {
            return false;
        }
        ++text;
    }
    // "0" passes, "007" and an empty field do not, so each number has just one spelling. A minus
    // sign is no digit and fails as well.
    const bool digits = text != start && (text - start == 1 || *start != '0');
    if (!digits || *text != separator)
    {
        return false;
    }
    // The closing zero byte is not stepped over, so `text` never leaves the string.
    if (separator != '\0')
    {
        ++text;
    }
    return true;
}
} // namespace

bool IsPossible(const PracticeFact& fact)
{
    // The order matters: each count is bounded before a later test uses it. Without answers both
    // times must be 0. Otherwise the sum lies between the slowest time and that time for every
    // answer: 3 answers, the slowest 4000 ms, allow 4000 to 12000 ms.
    return IsProblem(fact.m_kind, fact.m_left, fact.m_right) &&
           Within(fact.m_shown, 1, kMostShown) && Within(fact.m_answered, 0, fact.m_shown) &&
           Within(fact.m_fell, 0, fact.m_shown) && fact.m_answered + fact.m_fell <= fact.m_shown &&
           Within(fact.m_slowestMs, 0, fact.m_answered > 0 ? kLongestAnswerMs : 0) &&
           Within(fact.m_totalMs, fact.m_slowestMs, fact.m_answered * fact.m_slowestMs);
}

void TableNumbers(const PracticeFact& fact, int& row, int& column)
{
    // The reverse of LernstandText::FactAt: 12 - 5 gives row 7 and column 5, 56 : 8 gives row 7
    // and column 8. This also accepts unchecked facts, so a divisor of 0 gives row 0.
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
    return std::to_string(static_cast<int>(fact.m_kind)) + ',' + std::to_string(fact.m_left) + ',' +
           std::to_string(fact.m_right) + ',' + std::to_string(fact.m_shown) + ',' +
           std::to_string(fact.m_answered) + ',' + std::to_string(fact.m_fell) + ',' +
           std::to_string(fact.m_totalMs) + ',' + std::to_string(fact.m_slowestMs);
}

bool FromWord(const char* word, PracticeFact& fact)
{
    long long fields[kFields] = {};
    for (int i = 0; i < kFields; ++i)
    {
        // The last field must end at the end of the word, so extra text after it is refused.
        if (!ReadField(word, i + 1 < kFields ? ',' : '\0', fields[i]))
        {
            return false;
        }
    }
    // Checked before the casts, because a field may be larger than an int holds. `fact` is written
    // only after this, so a refused word leaves it unchanged.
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
    return true;
}
} // namespace PracticeRules
