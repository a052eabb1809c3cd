// PracticeTable: the statements on the practice record (ScoreTable::kCreatePractice) that
// both ways to the score database run: adding one game's practice, with the row bound kept,
// and reading one player's record of one kind. Each runs inside a transaction the caller
// opened, with the schema checked, and leaves ending it to the caller.
#pragma once

#include "scores/PracticeFact.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace PracticeTable
{
// Adds every fact under the (sanitised) name with one new stamp, then deletes the rows with
// the oldest stamps beyond ScoreTable::kPracticeRowLimit; false when a statement fails.
// The facts are not checked here.
bool Store(sqlite3* db, const std::string& name, const std::vector<PracticeFact>& facts);
// The name's totals of one kind and its problems with both table numbers within `range`,
// the hardest first, at most PracticeRules::kMostListed; false when a statement fails.
bool Read(sqlite3* db, const std::string& name, ProblemKind kind, int range,
          PracticeTotals& totals);
} // namespace PracticeTable
