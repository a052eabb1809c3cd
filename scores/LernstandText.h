// LernstandText: how the Lernstand page judges and words a player's practice, as pure
// functions: the colour of one problem, its text on the page and the summary line of a kind.
// The texts are Latin-1, as the game's own texts are rendered.
#pragma once

#include "scores/PracticeFact.h"

#include <string>

namespace LernstandText
{
// An answer within this time is quick.
constexpr long long kQuickMs = 5000;

enum EMastery
{
    MASTERY_NOT_MET, // grey: not met yet
    MASTERY_QUICK,   // green: never fell, and every answer was quick
    MASTERY_SLOW,    // yellow: answered more often than it fell, but not every time quickly
    MASTERY_PRACTISE // red ("noch üben"): fell at least as often as it was answered
};

// The problem of a kind at a place of the 10 x 10 table: its table numbers (see
// PracticeRules::TableNumbers) are `row` and `column`, nothing of it met yet.
PracticeFact FactAt(ProblemKind kind, int row, int column);
// How well a problem sits; MASTERY_NOT_MET for one that was never shown.
EMastery MasteryOf(const PracticeFact& fact);
// The problem as the apple shows it ("7 + 3", "12 - 5", "7 · 8", "56 : 8").
std::string ProblemText(const PracticeFact& fact);
// The mean answer time ("3,2 s"), or "-" without an answer.
std::string MeanText(const PracticeFact& fact);
// The kind's summary line: "Mal: 64 Aufgaben geübt, 9 von 10 richtig, im Mittel 3,2
// Sekunden" (the share of apples struck by an answer, in tenths; the mean answer time).
std::string Summary(ProblemKind kind, const PracticeTotals& totals);
} // namespace LernstandText
