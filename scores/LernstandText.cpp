// LernstandText: the Lernstand page's colour rule and texts.
#include "scores/LernstandText.h"

namespace LernstandText
{
namespace
{
constexpr const char* kKindNames[] = {"Plus", "Minus", "Mal", "Geteilt"};
constexpr const char* kSigns[] = {" + ", " - ", " \xb7 ", " : "};

// Tenths of a second as "3,2", rounded to the nearest tenth.
std::string Seconds(long long totalMs, long long count)
{
    const long long tenths = (totalMs + count * 50) / (count * 100);
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
}
} // namespace

PracticeFact FactAt(ProblemKind kind, int row, int column)
{
    PracticeFact fact;
    fact.kind = kind;
    fact.right = column;
    fact.left = kind == PK_MINUS ? row + column : kind == PK_DIVIDE ? row * column : row;
    return fact;
}

EMastery MasteryOf(const PracticeFact& fact)
{
    if (fact.shown <= 0)
    {
        return MASTERY_NOT_MET;
    }
    if (fact.fell >= fact.answered)
    {
        return MASTERY_PRACTISE;
    }
    return fact.fell == 0 && fact.slowestMs <= kQuickMs ? MASTERY_QUICK : MASTERY_SLOW;
}

std::string ProblemText(const PracticeFact& fact)
{
    return std::to_string(fact.left) + kSigns[fact.kind] + std::to_string(fact.right);
}

std::string MeanText(const PracticeFact& fact)
{
    return fact.answered > 0 ? Seconds(fact.totalMs, fact.answered) + " s" : "-";
}

std::string Summary(ProblemKind kind, const PracticeTotals& totals)
{
    std::string line = std::string(kKindNames[kind]) + ": ";
    if (totals.facts <= 0 || totals.shown <= 0)
    {
        return line + "noch keine Aufgaben ge\xfc"
                      "bt";
    }
    line += std::to_string(totals.facts) + (totals.facts == 1 ? " Aufgabe" : " Aufgaben") +
            " ge\xfc"
            "bt, " +
            std::to_string((totals.answered * 10 + totals.shown / 2) / totals.shown) +
            " von 10 richtig";
    if (totals.answered > 0)
    {
        line += ", im Mittel " + Seconds(totals.totalMs, totals.answered) + " Sekunden";
    }
    return line;
}
} // namespace LernstandText
