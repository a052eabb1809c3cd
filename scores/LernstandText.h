// LernstandText: how the Lernstand page words a player's practice, as pure functions: a
// problem's text on the page and the summary line of a kind (the colour rule is
// Learning::MasteryOf).
// The texts are Latin-1, as the game's own texts are rendered.
#pragma once

#include "learn/PracticeFact.h"

#include <string>

namespace LernstandText
{
// The problem of a kind at a place of the 10 x 10 table: its table numbers (see
// PracticeRules::TableNumbers) are `row` and `column`, nothing of it met yet.
PracticeFact FactAt(ProblemKind kind, int row, int column);
// The problem as the apple shows it ("7 + 3", "12 - 5", "7 · 8", "56 : 8").
std::string ProblemText(const PracticeFact& fact);
// The mean answer time ("3,2 s"), or "-" without an answer.
std::string MeanText(const PracticeFact& fact);
// The kind's summary line: "Mal: 64 Aufgaben geübt, 9 von 10 richtig, im Mittel 3,2
// Sekunden" (the share of apples struck by an answer, in tenths; the mean answer time).
std::string Summary(ProblemKind kind, const PracticeTotals& totals);
// The line of this week's progress: how many problems became known since Monday
// ("Seit Montag 9 Aufgaben neu schnell gewusst"; "Heute ..." on a Monday), `weekday` 0 for
// Sunday to 6 as std::tm counts.
std::string Progress(long long learnt, int weekday);
// The local day of calendar seconds ("18.12.2026"); empty for an unknown time (0 or less) or
// one without a local date.
std::string Day(long long seconds);
} // namespace LernstandText
