// LernstandReport: the Lernstand to print or keep, for parents and teachers, as pure functions:
// one child's record of every kind, or the overview of every child on this computer, each as
// one self-contained HTML file in German (UTF-8, its style inline, no script, nothing
// fetched) that prints on A4, and the file's name. Every problem's colour comes with its
// mark, as on the Lernstand page (a full circle: schnell gewusst, a half circle: gewusst,
// braucht Zeit, "!": noch üben, nothing: not met yet), and the legend shows both, so the
// report reads the same printed in black and white. Every text from outside (a name, the
// game's Latin-1 texts) is escaped for HTML.
// A page makes a child's report from ReportRecord::Read, the overview from
// CDBConnection::GetOverview, and saves either with ReportFolder::Save.
#pragma once

#include "learn/OverviewRow.h"
#include "learn/PracticeFact.h"

#include <array>
#include <string>
#include <vector>

namespace LernstandReport
{
// The range of the table of sums and differences that the report shows whole.
constexpr int kTableRange = 10;
// The range from which the hardest sums and differences beyond the table are listed.
constexpr int kLargestRange = 99;
// The most problems of the larger ranges listed for a kind: as many as the Lernstand page
// shows (eight columns of five).
constexpr int kMostHardest = 40;

// One kind of a child's record, as CDBConnection::GetPractice reads it.
struct KindRecord
{
    bool m_read = false;     // false: it could not be read, and the report says so
    PracticeTotals m_table;  // read with range kTableRange: the totals and the table's problems
    PracticeTotals m_larger; // Plus and Minus: read with range kLargestRange, the hardest first
};

struct ChildRecord
{
    std::string m_name;                // as typed (UTF-8)
    std::array<KindRecord, 4> m_kinds; // indexed by ProblemKind
};

// The report of one child, dated `now` (calendar seconds, local time): a page a kind, each
// with its summary line (LernstandText::Summary), its 10 x 10 table (the Einmaleins of
// products and quotients, the sums and differences up to 10) and, for sums and differences,
// the hardest problems of the larger ranges (at most kMostHardest, each with its mean time).
std::string ChildHtml(const ChildRecord& record, long long now);
// The overview, dated `now`: one line a child, the most recently practised first as the
// rows come: its name, the day it last practised and its green, yellow and red problems of
// each kind.
std::string OverviewHtml(const std::vector<OverviewRow>& rows, long long now);

// The file name of a child's report: "Quorbel-Lernstand-<name>-<year>-<month>-<day>.html",
// the name sanitised (ScoreText::SanitizeName: ASCII letters, digits and spaces), each run
// of spaces one '-'. The date is left out when `now` has no local date.
std::string ChildFileName(const std::string& name, long long now);
// The overview's file name: "Quorbel-Uebersicht-<year>-<month>-<day>.html".
std::string OverviewFileName(long long now);

// UTF-8 text for HTML: &, <, >, " and ' as references, and every byte that is no part of a
// valid UTF-8 character, and every control character, as '?'.
std::string Escaped(const std::string& text);
} // namespace LernstandReport
