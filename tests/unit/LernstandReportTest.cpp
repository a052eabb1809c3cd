// The Lernstand report to print: a child's report of a fixture record holds each kind's cells
// in the right colours with their marks, the hardest problems beyond the table and a kind
// that could not be read said as such; the overview's lines; every name escaped, and text
// that is no valid UTF-8 kept out; the files' names; nothing in the file that runs or is
// fetched; and a record read from a real SQLite file through the game's connection.
#include "GameFixture.h"
#include "ReportTestSupport.h"

#include "learn/Learning.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandReport.h"
#include "scores/ReportRecord.h"

#include <regex>
#include <string>
#include <vector>

namespace
{
// 2026-12-18 and 2026-12-03, at noon UTC: the same day in every time zone within 11 hours.
constexpr long long kNow = 1797595200;
constexpr long long kEarlier = 1796299200;

const std::string kQuickCell = "<td class=\"m-quick\">";
const std::string kSlowCell = "<td class=\"m-slow\">";
const std::string kPractiseCell = "<td class=\"m-practise\">";
const std::string kNoneCell = "<td class=\"m-none\">";

// The report's pages of the kinds, in order.
std::vector<std::string> Sections(const std::string& html)
{
    const std::string start = "<section class=\"kind\">";
    std::vector<std::string> sections;
    for (std::size_t at = html.find(start); at != std::string::npos;)
    {
        const std::size_t end = html.find("</section>", at);
        sections.push_back(html.substr(at, end - at));
        at = html.find(start, end);
    }
    return sections;
}

// "quick/slow/practise/none" cells of a page.
std::string Cells(const std::string& section)
{
    return std::to_string(Count(section, kQuickCell)) + "/" +
           std::to_string(Count(section, kSlowCell)) + "/" +
           std::to_string(Count(section, kPractiseCell)) + "/" +
           std::to_string(Count(section, kNoneCell));
}

// A met problem of the colour: box and needs as the learning state keeps them.
PracticeFact Met(ProblemKind kind, int left, int right, Learning::EMastery colour)
{
    PracticeFact fact;
    fact.m_kind = kind;
    fact.m_left = left;
    fact.m_right = right;
    fact.m_shown = 4;
    fact.m_answered = 3;
    fact.m_fell = 1;
    fact.m_totalMs = 7500;
    fact.m_slowestMs = 4000;
    fact.m_state.m_recorded = true;
    fact.m_state.m_box = colour == Learning::MASTERY_QUICK  ? 3
                         : colour == Learning::MASTERY_SLOW ? 1
                                                            : 0;
    fact.m_state.m_needs = colour == Learning::MASTERY_PRACTISE ? 2 : 0;
    return fact;
}

PracticeTotals Totals(const std::vector<PracticeFact>& facts)
{
    PracticeTotals totals;
    for (const PracticeFact& fact : facts)
    {
        ++totals.m_facts;
        totals.m_shown += fact.m_shown;
        totals.m_answered += fact.m_answered;
        totals.m_fell += fact.m_fell;
        totals.m_totalMs += fact.m_totalMs;
        totals.m_listed.push_back(fact);
    }
    return totals;
}

TEST(LernstandReport, ChildsReportHoldsEachKindsCellsWithColourAndMark)
{
    using Learning::MASTERY_PRACTISE;
    using Learning::MASTERY_QUICK;
    using Learning::MASTERY_SLOW;
    LernstandReport::ChildRecord record;
    record.m_name = "Mia <b>&\"Lou' M\xc3\xbcller";
    // Plus: 3 + 4 in the table; beyond it 15 + 7 (red) and 45 sums more (yellow), of which
    // the first 40 listed are shown, and 3 + 4 again, which the table shows already.
    LernstandReport::KindRecord& plus = record.m_kinds[PK_PLUS];
    plus.m_read = true;
    plus.m_table = Totals({Met(PK_PLUS, 3, 4, MASTERY_QUICK)});
    std::vector<PracticeFact> larger{Met(PK_PLUS, 15, 7, MASTERY_PRACTISE),
                                     Met(PK_PLUS, 3, 4, MASTERY_QUICK)};
    for (int left = 11; left <= 55; ++left)
    {
        larger.push_back(Met(PK_PLUS, left, 20, MASTERY_SLOW));
    }
    plus.m_larger = Totals(larger);
    // Minus could not be read.
    // Mal: 7 · 8 green, 3 · 4 yellow, 6 · 6 and 10 · 10 red.
    LernstandReport::KindRecord& times = record.m_kinds[PK_TIMES];
    times.m_read = true;
    times.m_table =
        Totals({Met(PK_TIMES, 7, 8, MASTERY_QUICK), Met(PK_TIMES, 3, 4, MASTERY_SLOW),
                Met(PK_TIMES, 6, 6, MASTERY_PRACTISE), Met(PK_TIMES, 10, 10, MASTERY_PRACTISE)});
    // Geteilt: read, nothing met.
    record.m_kinds[PK_DIVIDE].m_read = true;

    const std::string html = LernstandReport::ChildHtml(record, kNow);
    const std::string name = "Mia &lt;b&gt;&amp;&quot;Lou&#39; M\xc3\xbcller";
    EXPECT_NE(html.find("<title>Quorbel: Lernstand von " + name + ", 18.12.2026</title>"),
              std::string::npos);
    EXPECT_NE(html.find("<h1>Lernstand von " + name + "</h1>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("Lou'"), std::string::npos);

    const std::vector<std::string> sections = Sections(html);
    ASSERT_EQ(sections.size(), 4u);
    // The tables of 100 cells each, with 40 more of Plus beyond its table.
    EXPECT_EQ(Cells(sections[PK_PLUS]), "1/39/1/99");
    EXPECT_EQ(Cells(sections[PK_MINUS]), "0/0/0/0");
    EXPECT_EQ(Cells(sections[PK_TIMES]), "1/1/2/96");
    EXPECT_EQ(Cells(sections[PK_DIVIDE]), "0/0/0/100");
    // Each cell with its mark and the problem in UTF-8; beyond the table, with its time.
    EXPECT_NE(sections[PK_TIMES].find(kQuickCell + "<span class=\"mark\">\xe2\x97\x8f</span>7 "
                                                   "\xc2\xb7 8</td>"),
              std::string::npos);
    EXPECT_NE(sections[PK_TIMES].find(kSlowCell + "<span class=\"mark\">\xe2\x97\x90</span>3 "
                                                  "\xc2\xb7 4</td>"),
              std::string::npos);
    EXPECT_NE(sections[PK_TIMES].find(kNoneCell + "<span class=\"mark\"></span>1 \xc2\xb7 1</td>"),
              std::string::npos);
    EXPECT_NE(sections[PK_PLUS].find(kPractiseCell + "<span class=\"mark\">!</span>15 + "
                                                     "7<span class=\"time\">2,5 s</span></td>"),
              std::string::npos);
    EXPECT_EQ(Count(sections[PK_PLUS], "<span class=\"time\">"), 40u);
    EXPECT_EQ(Count(sections[PK_PLUS], ">49 + 20<"), 1u);
    EXPECT_EQ(Count(sections[PK_PLUS], ">50 + 20<"), 0u);
    // The quotients' table by result and divisor: 10 · 10 is met, 100 : 10 is not.
    EXPECT_NE(sections[PK_DIVIDE].find(">100 : 10</td>"), std::string::npos);

    // The summary lines in UTF-8, and the kind that could not be read said as such.
    EXPECT_NE(sections[PK_TIMES].find("<p class=\"summary\">Mal: 4 Aufgaben ge\xc3\xbc"
                                      "bt, 8 von 10 richtig, im Mittel 2,5 Sekunden</p>"),
              std::string::npos);
    EXPECT_NE(sections[PK_MINUS].find("Der Lernstand kann gerade nicht gelesen werden."),
              std::string::npos);
    EXPECT_NE(sections[PK_DIVIDE].find("Geteilt: noch keine Aufgaben ge\xc3\xbc"
                                       "bt"),
              std::string::npos);

    // The legend: each colour's swatch with its mark and meaning.
    for (const std::string& entry :
         {std::string("<span class=\"swatch m-quick\">\xe2\x97\x8f</span>schnell gewusst"),
          std::string("<span class=\"swatch m-slow\">\xe2\x97\x90</span>gewusst, braucht Zeit"),
          std::string("<span class=\"swatch m-practise\">!</span>noch \xc3\xbc"
                      "ben"),
          std::string("<span class=\"swatch m-none\"></span>noch nicht ge\xc3\xbc"
                      "bt")})
    {
        EXPECT_EQ(Count(html, entry), 1u) << entry;
    }
}

TEST(LernstandReport, FilesHoldNothingThatRunsOrIsFetchedAndPrintOnA4)
{
    LernstandReport::ChildRecord record;
    record.m_name = "Mia";
    std::vector<OverviewRow> rows(1);
    rows[0].m_name = "Mia";
    for (const std::string& html :
         {LernstandReport::ChildHtml(record, kNow), LernstandReport::OverviewHtml(rows, kNow),
          LernstandReport::OverviewHtml({}, kNow)})
    {
        EXPECT_EQ(
            html.rfind("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">", 0),
            0u);
        for (const char* fetchedOrRun :
             {"<script", "<link", "<img", "<iframe", "<object", "src=", "href=", "url(", "@import"})
        {
            EXPECT_EQ(Count(html, fetchedOrRun), 0u) << fetchedOrRun;
        }
        EXPECT_FALSE(std::regex_search(html, std::regex(" on[a-z]+=")));
        EXPECT_EQ(Count(html, "@page{size:A4;margin:"), 1u);
        EXPECT_EQ(Count(html, "print-color-adjust:exact"), 2u);
        EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
    }
    // A page for each kind after the first.
    EXPECT_EQ(Count(LernstandReport::ChildHtml(record, kNow), "break-before:page"), 1u);
}

TEST(LernstandReport, OverviewHasALineForEachChild)
{
    std::vector<OverviewRow> rows(2);
    rows[0].m_name = "Ann<script>&'";
    rows[0].m_seen = kNow;
    rows[0].m_kinds[PK_TIMES] = {12, 3, 1};
    rows[0].m_kinds[PK_PLUS] = {1, 0, 0};
    rows[1].m_name = "Bert";
    rows[1].m_seen = 0;
    rows[1].m_kinds[PK_DIVIDE] = {0, 0, 7};
    const std::string html = LernstandReport::OverviewHtml(rows, kEarlier);
    EXPECT_NE(html.find("<title>Quorbel: \xc3\x9c"
                        "bersicht aller Kinder, 03.12.2026</title>"),
              std::string::npos);
    // A kind not practised is a dash; of a practised one only the colours it has are filled.
    const std::string dash = "<td colspan=\"3\" class=\"unpractised\">\xe2\x80\x93</td>";
    EXPECT_NE(html.find("<tr><td class=\"name\">Ann&lt;script&gt;&amp;&#39;</td><td>18.12.2026</"
                        "td><td class=\"m-quick\">1</td><td class=\"zero\">0</td><td "
                        "class=\"zero\">0</td>" +
                        dash +
                        "<td class=\"m-quick\">12</td><td class=\"m-slow\">3</td><td "
                        "class=\"m-practise\">1</td>" +
                        dash + "</tr>\n<tr><td class=\"name\">Bert</td><td>unbekannt</td>" + dash +
                        dash + dash +
                        "<td class=\"zero\">0</td><td class=\"zero\">0</td><td "
                        "class=\"m-practise\">7</td></tr>\n</tbody>"),
              std::string::npos)
        << html;
    EXPECT_EQ(Count(html, "<tr><td class=\"name\">"), 2u);
    // Each kind's three columns under their marks.
    EXPECT_EQ(Count(html, "<th class=\"m-slow\">\xe2\x97\x90</th>"), 4u);

    const std::string empty = LernstandReport::OverviewHtml({}, kNow);
    EXPECT_NE(empty.find("Auf diesem Computer hat noch kein Kind mit Namen ge\xc3\xbc"
                         "bt."),
              std::string::npos);
    EXPECT_EQ(Count(empty, "<table"), 0u);
}

TEST(LernstandReport, TextIsEscapedAndKeptToValidUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<a href=\"x\">Tom & 'Jerry'</a>",
         "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;"},
        {"J\xc3\xb6rg \xe2\x97\x8f \xf0\x9f\x8d\x8e", "J\xc3\xb6rg \xe2\x97\x8f \xf0\x9f\x8d\x8e"},
        // Control characters, C1 ones too, and bytes of no valid character: an overlong
        // slash, a lone surrogate, a character cut short, Latin-1, beyond U+10FFFF.
        {"a\tb\nc\x1b[0m\x7f", "a?b?c?[0m?"},
        {"\xc2\x9b", "??"},
        {"\xc0\xaf", "??"},
        {"\xed\xa0\x80", "???"},
        {"\xe2\x97", "??"},
        {"M\xfcller", "M?ller"},
        {"\xf4\x90\x80\x80", "????"},
        {std::string("a\0b", 3), "a?b"},
    };
    for (const auto& [text, escaped] : cases)
    {
        EXPECT_EQ(LernstandReport::Escaped(text), escaped) << text;
    }
}

TEST(LernstandReport, FileNamesHoldTheSanitisedNameAndTheDate)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Mia", "Quorbel-Lernstand-Mia-2026-12-18.html"},
        {"Mia Lou", "Quorbel-Lernstand-Mia-Lou-2026-12-18.html"},
        {"  J\xc3\xb6rg   <\xc3\x9c>  ", "Quorbel-Lernstand-Joerg-Ue-2026-12-18.html"},
        {"../../etc/passwd", "Quorbel-Lernstand-etcpasswd-2026-12-18.html"},
        {"", "Quorbel-Lernstand-noname-2026-12-18.html"},
    };
    for (const auto& [name, file] : cases)
    {
        EXPECT_EQ(LernstandReport::ChildFileName(name, kNow), file) << name;
    }
    EXPECT_EQ(LernstandReport::OverviewFileName(kNow), "Quorbel-Uebersicht-2026-12-18.html");
}

TEST(LernstandReport, RecordReadFromTheDatabaseFillsTheReport)
{
    TempDir folder;
    CDBConnection::Del();
    ASSERT_TRUE(CDBConnection::Get()->Open(folder.Path() + "/scores.db"));
    // One game: 7 · 8 struck quickly, 15 + 7 fell on a horse, 3 + 4 struck slowly.
    const std::vector<PracticeFact> game = {Practised(PK_TIMES, 7, 8, "q"),
                                            Practised(PK_PLUS, 15, 7, "m"),
                                            Practised(PK_PLUS, 3, 4, "s")};
    ASSERT_TRUE(CDBConnection::Get()->StorePractice("Mia Lou", game));

    LernstandReport::ChildRecord record;
    ASSERT_TRUE(ReportRecord::Read("Mia Lou", record));
    EXPECT_EQ(record.m_name, "Mia Lou");
    const std::vector<std::string> sections = Sections(LernstandReport::ChildHtml(record, kNow));
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(Cells(sections[PK_PLUS]), "0/1/1/99");
    EXPECT_EQ(Cells(sections[PK_MINUS]), "0/0/0/100");
    EXPECT_EQ(Cells(sections[PK_TIMES]), "1/0/0/99");
    EXPECT_EQ(Cells(sections[PK_DIVIDE]), "0/0/0/100");
    EXPECT_NE(sections[PK_PLUS].find(">15 + 7<span class=\"time\">-</span></td>"),
              std::string::npos);
    CDBConnection::Del();

    // Without a database every kind says it could not be read.
    ASSERT_FALSE(ReportRecord::Read("Mia Lou", record));
    const std::string html = LernstandReport::ChildHtml(record, kNow);
    EXPECT_EQ(Count(html, "Der Lernstand kann gerade nicht gelesen werden."), 4u);
    EXPECT_EQ(Count(html, "<td"), 0u);
}
} // namespace
