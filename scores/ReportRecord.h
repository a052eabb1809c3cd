// ReportRecord: a child's whole Lernstand for the report to print (LernstandReport), read
// through the game's connection to the score database: every kind's totals and 10 x 10
// table, and the hardest sums and differences of the larger ranges.
#pragma once

#include "scores/LernstandReport.h"

#include <string>

namespace ReportRecord
{
// Reads the record of the name as typed (the connection sanitises it) into `record`, which
// keeps the name for the report. False when a kind could not be read (reported by the
// connection); the report then says so for that kind and shows the others.
bool Read(const std::string& name, LernstandReport::ChildRecord& record);
} // namespace ReportRecord
