// LernstandText: the Lernstand page's texts.
#include "scores/LernstandText.h"

#include "learn/Problem.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace LernstandText
{
namespace
{
constexpr const char* kKindNames[] = {"Plus", "Minus", "Mal", "Geteilt"};

// Tenths of a second as "3,2", rounded to the nearest tenth. The whole milliseconds of the
// mean come first, so no product can overflow, whatever the counts.
std::string Seconds(long long totalMs, long long count)
{
    const long long tenths = (totalMs / count + 50) / 100;
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10);
}

// How many of ten of `whole` `part` is, rounded (0 to 10 where part is at most whole).
long long OfTen(long long part, long long whole)
{
    return std::llround(static_cast<long double>(part) * 10.0L / static_cast<long double>(whole));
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

std::string ProblemText(const PracticeFact& fact)
{
    return Problems::Text({fact.m_kind, fact.m_left, fact.m_right});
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
            std::to_string(OfTen(totals.m_answered, totals.m_shown)) + " von 10 richtig";
    if (totals.m_answered > 0)
    {
        line += ", im Mittel " + Seconds(totals.m_totalMs, totals.m_answered) + " Sekunden";
    }
    return line;
}
std::string Progress(long long learnt, int weekday)
{
    std::string line = weekday == 1 ? "Heute " : "Seit Montag ";
    if (learnt <= 0)
    {
        return line + "noch keine Aufgabe neu schnell gewusst";
    }
    return line + std::to_string(learnt) + (learnt == 1 ? " Aufgabe" : " Aufgaben") +
           " neu schnell gewusst";
}

std::string Day(long long seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    const std::tm* local = seconds > 0 ? std::localtime(&time) : nullptr;
    if (local == nullptr)
    {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%02d.%02d.%04d", local->tm_mday, local->tm_mon + 1,
                  local->tm_year + 1900);
    return text;
}
} // namespace LernstandText
