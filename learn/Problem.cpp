// Problem: results and texts of problems, and the numbered problems of a range.
#include "learn/Problem.h"

#include "learn/TimesFacts.h"

namespace Problems
{
namespace
{
// Indexed by ProblemKind, so the order must follow the enum's.
constexpr const char* kSigns[] = {" + ", " - ", " \xb7 ", " : "};

int Operands(int range)
{
    return range == 20 || range == 99 ? range : 10;
}
} // namespace

int Result(const Problem& problem)
{
    switch (problem.m_kind)
    {
    case PK_MINUS:
        return problem.m_left - problem.m_right;
    case PK_TIMES:
        return problem.m_left * problem.m_right;
    case PK_DIVIDE:
        return problem.m_right != 0 ? problem.m_left / problem.m_right : 0;
    default:
        return problem.m_left + problem.m_right;
    }
}

std::string Text(const Problem& problem)
{
    // An unknown kind is shown as a sum, as Result also treats it, and never indexes past the
    // signs.
    const int kind = problem.m_kind >= PK_PLUS && problem.m_kind <= PK_DIVIDE ? problem.m_kind : 0;
    return std::to_string(problem.m_left) + kSigns[kind] + std::to_string(problem.m_right);
}

std::string TextWithResult(const Problem& problem)
{
    return Text(problem) + " = " + std::to_string(Result(problem));
}

// At folds or looks up its number within the same range, so the two must agree on how many
// problems there are.
int Count(ProblemKind kind, int range)
{
    if (kind == PK_TIMES || kind == PK_DIVIDE)
    {
        return TimesFacts::Count(range);
    }
    const int operands = Operands(range);
    return operands * operands;
}

Problem At(ProblemKind kind, int range, int number)
{
    Problem problem;
    problem.m_kind = kind;
    if (kind == PK_TIMES || kind == PK_DIVIDE)
    {
        const auto [a, b] = TimesFacts::Fact(range, number);
        // A quotient is built backwards from its fact, so it always divides evenly: 7 and 8 become
        // 56 : 8.
        problem.m_left = kind == PK_TIMES ? a : a * b;
        problem.m_right = b;
        return problem;
    }
    const int operands = Operands(range);
    const int count = operands * operands;
    // Any number is folded into 0 to count - 1. The second remainder is needed because % keeps the
    // sign: in range 10, -1 becomes 99, the pair 10 and 10. Number 37 gives 4 and 8, so the sum 4
    // + 8 or the difference 12 - 8.
    const int folded = ((number % count) + count) % count;
    const int a = folded / operands + 1; // a sum's first number, a difference's result
    const int b = folded % operands + 1;
    problem.m_left = kind == PK_MINUS ? a + b : a;
    problem.m_right = b;
    return problem;
}

bool InRange(const Problem& problem, int range)
{
    const int operands = Operands(range);
    const auto within = [](int value, int high) { return value >= 1 && value <= high; };
    switch (problem.m_kind)
    {
    case PK_PLUS:
        return within(problem.m_left, operands) && within(problem.m_right, operands);
    case PK_MINUS:
        // The first number may exceed the range: 12 - 5 belongs to range 10, since 5 and 7 both
        // do.
        return within(problem.m_right, operands) &&
               within(problem.m_left - problem.m_right, operands);
    case PK_TIMES:
    case PK_DIVIDE:
    {
        const int limit = TimesFacts::ProductLimit(range);
        const int a = problem.m_kind == PK_TIMES ? problem.m_left : Result(problem);
        const int b = problem.m_right;
        // Multiplying back catches quotients with a remainder: 57 : 8 gives 7, but 7 * 8 is 56. A
        // division by 0 has the result 0 and fails the first check.
        return within(a, TimesFacts::kLargestFactor) && within(b, TimesFacts::kLargestFactor) &&
               (problem.m_kind == PK_TIMES || problem.m_left == a * b) && a * b <= limit;
    }
    }
    return false;
}
} // namespace Problems
