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
    fact.m_kind = kind;
    fact.m_right = column;
    fact.m_left = kind == PK_MINUS ? row + column : kind == PK_DIVIDE ? row * column : row;
    return fact;
}

EMastery MasteryOf(const PracticeFact& fact)
{
    if (fact.m_shown <= 0)
    {
        return MASTERY_NOT_MET;
    }
    if (fact.m_fell >= fact.m_answered)
    {
        return MASTERY_PRACTISE;
    }
    return fact.m_fell == 0 && fact.m_slowestMs <= kQuickMs ? MASTERY_QUICK : MASTERY_SLOW;
}

std::string ProblemText(const PracticeFact& fact)
{
    return std::to_string(fact.m_left) + kSigns[fact.m_kind] + std::to_string(fact.m_right);
}

std::string MeanText(const PracticeFact& fact)
{
    return fact.m_answered > 0 ? Seconds(fact.m_totalMs, fact.m_answered) + " s" : "-";
}

std::string Summary(ProblemKind kind, const PracticeTotals& totals)
{
    std::string line = std::string(kKindNames[kind]) + ": ";
    if (totals.m_facts <= 0 || totals.m_shown <= 0)
    {
        return line + "noch keine Aufgaben ge\xfc"
                      "bt";
    }
    line += std::to_string(totals.m_facts) + (totals.m_facts == 1 ? " Aufgabe" : " Aufgaben") +
            " ge\xfc"
            "bt, " +
            std::to_string((totals.m_answered * 10 + totals.m_shown / 2) / totals.m_shown) +
            " von 10 richtig";
    if (totals.m_answered > 0)
    {
        line += ", im Mittel " + Seconds(totals.m_totalMs, totals.m_answered) + " Sekunden";
    }
    return line;
}
} // namespace LernstandText
