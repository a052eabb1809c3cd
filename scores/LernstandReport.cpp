// LernstandReport: the HTML of a child's Lernstand and of the overview of every child, and
// their file names. The game's own texts are Latin-1 and written here as UTF-8.
#include "scores/LernstandReport.h"

#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "scores/LernstandText.h"
#include "scores/ScoreText.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <utility>

namespace LernstandReport
{
namespace
{
// Builds two printable HTML pages as strings, one child's report and the table of all children,
// and the file names to save them under. ChildHtml and OverviewHtml each start with Head, add a
// Legend and then append one section per kind or one table line per child, closing the tags Head
// left open. Learning::EMastery is the thread through it all: its values index the class, mark and
// meaning tables, so their order must follow the enum. Text on its way into the page goes through
// Escaped if it is UTF-8 already, or through Text if it is Latin-1. Nothing is kept between calls.
constexpr const char* kKindNames[] = {"Plus", "Minus", "Mal", "Geteilt"};
// Each colour's class in the style below and its mark (UTF-8), in the order of
// Learning::EMastery: none for a problem not met, a full circle, a half circle, "!".
constexpr const char* kClasses[] = {"m-none", "m-quick", "m-slow", "m-practise"};
// These bytes are UTF-8 already, so they are appended as they stand; Text would take each byte for
// a Latin-1 character and encode it a second time.
constexpr const char* kMarks[] = {"", "\xe2\x97\x8f", "\xe2\x97\x90", "!"};
// The legend's words for the colours (Latin-1).
constexpr const char* kMeanings[] = {"noch nicht ge\xfc"
                                     "bt",
                                     "schnell gewusst", "gewusst, braucht Zeit",
                                     "noch \xfc"
                                     "ben"};
// Table draws up to this number and Hardest lists what lies above kTableRange, so the two must
// stay equal: otherwise problems would appear in both places or in neither.
constexpr int kTableSize = 10;
// With kMostHardest at 40, eight columns give at most five rows of the list.
constexpr int kListColumns = 8;

// The print style: A4 with margins, a page for each kind, colours kept in print, cells that
// keep their marks when the colours are not printed.
constexpr const char* kStyle =
    "@page{size:A4;margin:15mm 14mm 16mm 14mm}"
    "*{box-sizing:border-box}"
    "html{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{margin:0;color:#1d2744;font:10.5pt/1.35 'DejaVu Sans','FreeSans',Arial,sans-serif}"
    "@media screen{body{max-width:182mm;margin:8mm auto;padding:0 4mm}}"
    "h1{font-size:18pt;margin:0 0 1mm}"
    "h2{font-size:15pt;margin:0 0 1mm}"
    "h3{font-size:11pt;margin:4mm 0 1.5mm}"
    "p{margin:0 0 2mm}"
    ".legend{margin:3mm 0 5mm}"
    ".legend>span{display:inline-block;margin-right:5mm;white-space:nowrap}"
    ".swatch{display:inline-block;width:6mm;height:6mm;margin-right:1.5mm;text-align:center;"
    "line-height:6mm;vertical-align:middle;border:0.3mm solid #1d2744;border-radius:1mm}"
    "section.kind{break-before:page;page-break-before:always}"
    "section.kind:first-of-type{break-before:auto;page-break-before:auto}"
    "table{border-collapse:separate;border-spacing:0.8mm;table-layout:fixed;width:100%}"
    "tr,td,th{break-inside:avoid;page-break-inside:avoid}"
    "table.cells td{height:9mm;padding:0;text-align:center;white-space:nowrap;"
    "font-size:8.5pt;border:0.3mm solid #8a90a6;border-radius:1mm}"
    "table.list td{height:13mm}"
    ".mark{display:inline-block;min-width:3mm;margin-right:0.5mm}"
    ".time{display:block;font-size:8pt}"
    ".m-none{background:#eceef3;color:#5a6178}"
    ".m-quick{background:#5cc15a}"
    ".m-slow{background:#f2c230}"
    ".m-practise{background:#e8745a}"
    "table.overview{border-spacing:0;font-size:9.5pt}"
    "table.overview th,table.overview td{padding:1.2mm 1mm;text-align:center;"
    "border-bottom:0.3mm solid #8a90a6}"
    "table.overview td.name,table.overview th.name{text-align:left;width:34mm;"
    "overflow-wrap:anywhere}"
    "table.overview th.day{width:22mm}"
    "table.overview td.zero,table.overview td.unpractised{color:#5a6178}"
    "thead{display:table-header-group}";

// The game's Latin-1 text as UTF-8.
std::string Utf8FromLatin1(const std::string& text)
{
    std::string utf8;
    for (const char c : text)
    {
        // Where char is signed, a Latin-1 letter is negative and would pass the test for ASCII
        // below, so the comparison needs the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            utf8.push_back(c);
        }
        else
        {
            // A Latin-1 code needs at most two bytes: the top two bits go into the first, the low
            // six into the second. 0xFC (ü) becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

// A Latin-1 text of the game, escaped for HTML.
std::string Text(const std::string& latin1)
{
    // The conversion has to come first: Escaped expects UTF-8 and would turn a bare Latin-1 umlaut
    // into '?'.
    return Escaped(Utf8FromLatin1(latin1));
}

// The length of the valid UTF-8 character at `text` (at most `left` bytes) that is no
// control character, or 0.
std::size_t CharacterLength(const unsigned char* text, std::size_t left)
{
    // Reads the first byte without looking at `left`, so the caller must have at least one byte to
    // offer.
    const unsigned char lead = text[0];
    if (lead < 0x80)
    {
        // Tab and line breaks count as control characters here too, so they also give 0.
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    std::size_t length = 0;
    unsigned long code = 0;
    // 0xC0 and 0xC1 could only begin an overlong form of ASCII, 0x80 to 0xBF only continue a
    // character, and 0xF5 upwards would pass 0x10FFFF. All of these leave `length` at 0.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07u;
    }
    // Must stand before the loop, which reads `length` bytes: a character cut off at the end of
    // the text would otherwise be read past its end.
    if (length == 0 || length > left)
    {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((text[i] & 0xC0u) != 0x80u)
        {
            return 0;
        }
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    // Indexed by length, the smallest code that needs that many bytes; anything below is an
    // overlong form. E0 80 AF decodes to 0x2F, under 0x800, and is refused. The surrogates 0xD800
    // to 0xDFFF and the control characters 0x80 to 0x9F are refused as well, though their bytes
    // are well formed.
    constexpr unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= kSmallest[length] && code <= 0x10FFFF &&
                       (code < 0xD800 || code > 0xDFFF) && (code < 0x80 || code > 0x9F);
    return valid ? length : 0;
}

// The local date of calendar second `seconds`; false when it has none.
bool LocalDate(long long seconds, std::tm& date)
{
    const auto time = static_cast<std::time_t>(seconds);
    // localtime returns a pointer to storage that later calls reuse, so the result is copied into
    // `date` before returning. On failure `date` is left as it was.
    const std::tm* local = std::localtime(&time);
    if (local == nullptr)
    {
        return false;
    }
    date = *local;
    return true;
}

// "18.12.2026", or "unbekannt" for a time of 0 or one without a date.
std::string DayText(long long seconds)
{
    // LernstandText::Day gives an empty text both for seconds of 0 or less and for a time
    // localtime cannot convert, so one test covers both.
    const std::string day = LernstandText::Day(seconds);
    return day.empty() ? "unbekannt" : day;
}

// "-2026-12-18" for a file's name, or nothing without a date.
std::string FileDate(long long now)
{
    std::tm date{};
    if (!LocalDate(now, date))
    {
        return "";
    }
    char text[32];
    // std::tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12. With the
    // year first and zeros filled in, names that differ only in their date sort by day.
    std::snprintf(text, sizeof(text), "-%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday);
    return text;
}

// The start of a file up to its body, with its title (UTF-8, escaped).
std::string Head(const std::string& title)
{
    // The title is inserted as it is, so callers pass it escaped. The body stays open, and each
    // caller has to append the closing body and html tags on every way out.
    return "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

// The colours with their marks and meanings; with `notMet`, the one of problems not met too.
std::string Legend(bool notMet)
{
    std::string legend = "<p class=\"legend\">";
    // This list sets the order on the page, from quickly known down to not met, which differs from
    // the enum's order; the values themselves still pick the right class, mark and meaning.
    for (const int mastery : {Learning::MASTERY_QUICK, Learning::MASTERY_SLOW,
                              Learning::MASTERY_PRACTISE, Learning::MASTERY_NOT_MET})
    {
        if (mastery == Learning::MASTERY_NOT_MET && !notMet)
        {
            continue;
        }
        legend += std::string("<span><span class=\"swatch ") + kClasses[mastery] + "\">" +
                  kMarks[mastery] + "</span>" + Text(kMeanings[mastery]) + "</span>";
    }
    return legend + "</p>\n";
}

// One problem's cell: its colour, its mark, the problem and, with `withTime`, its mean time.
std::string Cell(const PracticeFact& fact, bool withTime)
{
    // The colour is worked out from the counts each time a cell is drawn, and the same value picks
    // class and mark, so the two cannot disagree.
    const Learning::EMastery mastery = Learning::MasteryOf(fact);
    // The mark's span is written even when the mark is empty: its minimum width in the style keeps
    // the space in front of the problem.
    std::string cell = std::string("<td class=\"") + kClasses[mastery] +
                       "\"><span class=\"mark\">" + kMarks[mastery] + "</span>" +
                       Text(LernstandText::ProblemText(fact));
    if (withTime)
    {
        cell += "<span class=\"time\">" + Text(LernstandText::MeanText(fact)) + "</span>";
    }
    return cell + "</td>";
}

// The 10 x 10 table of the kind, each problem met from the record.
std::string Table(ProblemKind kind, const PracticeTotals& totals)
{
    // Keyed by row and column, so each place of the table is looked up directly, whatever the
    // order of the listed problems.
    std::map<std::pair<int, int>, PracticeFact> met;
    for (const PracticeFact& fact : totals.m_listed)
    {
        int row = 0;
        int column = 0;
        PracticeRules::TableNumbers(fact, row, column);
        // Should two facts share their table numbers, the later one wins. Facts outside 1 to 10
        // may be stored too, but the loops below never ask for them.
        met[{row, column}] = fact;
    }
    std::string table = "<table class=\"cells\">\n";
    for (int row = 1; row <= kTableSize; ++row)
    {
        table += "<tr>";
        for (int column = 1; column <= kTableSize; ++column)
        {
            // A place without a record gets a fact from FactAt with all counts at 0, so the cell
            // still shows its problem. For row 7 and column 8 that is 56 : 8 in the division
            // table, and for row 7 and column 5 it is 12 - 5 in the subtraction table.
            const auto found = met.find({row, column});
            table +=
                Cell(found != met.end() ? found->second : LernstandText::FactAt(kind, row, column),
                     false);
        }
        table += "</tr>\n";
    }
    return table + "</table>\n";
}

// The hardest problems beyond the 10 x 10 table, at most kMostHardest, each with its time.
std::string Hardest(const PracticeTotals& totals)
{
    std::vector<PracticeFact> beyond;
    for (const PracticeFact& fact : totals.m_listed)
    {
        int row = 0;
        int column = 0;
        PracticeRules::TableNumbers(fact, row, column);
        // Either number above 10 is enough, and it is the table numbers that count, not the
        // numbers shown: 12 + 5 has row 12 and is listed, while 12 - 5 has row 7 and column 5 and
        // belongs to the table. The limit keeps the first 40 in the order of m_listed, so these
        // are the hardest only because the record comes hardest first.
        if ((row > kTableRange || column > kTableRange) &&
            beyond.size() < static_cast<std::size_t>(kMostHardest))
        {
            beyond.push_back(fact);
        }
    }
    std::string list = "<h3>" +
                       Text("Zahlenr\xe4ume bis 20 und bis 99: die schwierigsten Aufgaben "
                            "zuerst, mit der mittleren Zeit") +
                       "</h3>\n";
    if (beyond.empty())
    {
        return list + "<p>" +
               Text("Dar\xfc"
                    "ber hinaus noch nichts ge\xfc"
                    "bt.") +
               "</p>\n";
    }
    list += "<table class=\"cells list\">\n";
    // Each pass fills one row, and the inner loop also stops at the end of the list: 11 problems
    // give a row of eight and a row of three.
    for (std::size_t i = 0; i < beyond.size(); i += kListColumns)
    {
        list += "<tr>";
        for (std::size_t j = i; j < beyond.size() && j < i + kListColumns; ++j)
        {
            list += Cell(beyond[j], true);
        }
        list += "</tr>\n";
    }
    return list + "</table>\n";
}

// One kind's page.
std::string KindSection(ProblemKind kind, const KindRecord& record)
{
    // `kind` is used directly as an index, so the names must stand in the order of ProblemKind.
    std::string section = std::string("<section class=\"kind\">\n<h2>") + kKindNames[kind] +
                          "</h2>\n<p class=\"summary\">";
    // An unreadable record still gets its own section, so the report says that the kind could not
    // be read instead of showing a table of problems not met. The open paragraph and section are
    // closed here because the function returns early.
    if (!record.m_read)
    {
        return section + Text("Der Lernstand kann gerade nicht gelesen werden.") +
               "</p>\n</section>\n";
    }
    section += Text(LernstandText::Summary(kind, record.m_table)) + "</p>\n";
    // Only sums and differences have larger ranges: m_larger is not used for products and
    // quotients.
    const bool sums = kind == PK_PLUS || kind == PK_MINUS;
    section += "<h3>" + Text(sums ? "Zahlenraum bis 10" : "Das Einmaleins") + "</h3>\n";
    section += Table(kind, record.m_table);
    if (sums)
    {
        section += Hardest(record.m_larger);
    }
    return section + "</section>\n";
}

// The overview's line of one child.
std::string OverviewLine(const OverviewRow& row)
{
    // The name is UTF-8 already and goes through Escaped alone; Text would encode its umlauts
    // twice.
    std::string line = "<tr><td class=\"name\">" + Escaped(row.m_name) + "</td><td>" +
                       DayText(row.m_seen) + "</td>";
    for (const MasteryCounts& counts : row.m_kinds)
    {
        // One cell across three columns stands in for the three counts, so the kinds that follow
        // stay under their headings.
        if (counts.m_quick == 0 && counts.m_slow == 0 && counts.m_practise == 0)
        {
            // A kind the child has not practised: a dash, as on the overview page.
            line += "<td colspan=\"3\" class=\"unpractised\">\xe2\x80\x93</td>";
            continue;
        }
        // The order quick, slow, practise must match the second heading row in OverviewHtml, or
        // counts would stand under the wrong mark.
        const std::pair<int, int> cells[] = {{Learning::MASTERY_QUICK, counts.m_quick},
                                             {Learning::MASTERY_SLOW, counts.m_slow},
                                             {Learning::MASTERY_PRACTISE, counts.m_practise}};
        for (const auto& [mastery, count] : cells)
        {
            // Only the colours the child has problems of are filled in.
            line += std::string("<td class=\"") + (count > 0 ? kClasses[mastery] : "zero") + "\">" +
                    std::to_string(count) + "</td>";
        }
    }
    return line + "</tr>\n";
}
} // namespace

std::string ChildHtml(const ChildRecord& record, long long now)
{
    // Escaped once here and then used in both title and heading; a second pass would turn "&amp;"
    // into "&amp;amp;".
    const std::string name = Escaped(record.m_name);
    const std::string day = DayText(now);
    std::string html = Head("Quorbel: Lernstand von " + name + ", " + day);
    html += "<h1>Lernstand von " + name + "</h1>\n<p class=\"date\">Quorbel, Stand " + day +
            "</p>\n" + Legend(true);
    // The list gives the order of the pages, while the kind's value finds its record in m_kinds.
    for (const ProblemKind kind : {PK_PLUS, PK_MINUS, PK_TIMES, PK_DIVIDE})
    {
        html += KindSection(kind, record.m_kinds[kind]);
    }
    return html + "</body>\n</html>\n";
}

std::string OverviewHtml(const std::vector<OverviewRow>& rows, long long now)
{
    const std::string day = DayText(now);
    const std::string title = Text("\xdc"
                                   "bersicht aller Kinder");
    std::string html = Head("Quorbel: " + title + ", " + day);
    html += "<h1>" + title + "</h1>\n<p class=\"date\">Quorbel, Stand " + day + "</p>\n" +
            Legend(false);
    // Without rows there is no table at all, only a sentence, and this early return has to close
    // the page itself.
    if (rows.empty())
    {
        return html + "<p>" +
               Text("Auf diesem Computer hat noch kein Kind mit Namen ge\xfc"
                    "bt.") +
               "</p>\n</body>\n</html>\n";
    }
    html += "<table class=\"overview\">\n<thead>\n<tr><th class=\"name\" rowspan=\"2\">Name</th>"
            "<th class=\"day\" rowspan=\"2\">" +
            Text("Zuletzt ge\xfc"
                 "bt") +
            "</th>";
    // Each kind's heading spans three columns. With the name and the day this makes 2 + 4 * 3 = 14
    // columns, the number every OverviewLine fills.
    for (const char* kind : kKindNames)
    {
        html += std::string("<th colspan=\"3\">") + kind + "</th>";
    }
    html += "</tr>\n<tr>";
    // The name and day headings reach down into this second row through their rowspan, so it holds
    // only the twelve mark cells.
    for (std::size_t kind = 0; kind < std::size(kKindNames); ++kind)
    {
        for (const int mastery :
             {Learning::MASTERY_QUICK, Learning::MASTERY_SLOW, Learning::MASTERY_PRACTISE})
        {
            html +=
                std::string("<th class=\"") + kClasses[mastery] + "\">" + kMarks[mastery] + "</th>";
        }
    }
    html += "</tr>\n</thead>\n<tbody>\n";
    for (const OverviewRow& row : rows)
    {
        html += OverviewLine(row);
    }
    return html + "</tbody>\n</table>\n</body>\n</html>\n";
}

std::string ChildFileName(const std::string& name, long long now)
{
    std::string part;
    for (const char c : ScoreText::SanitizeName(name))
    {
        // A '-' is added only after some other character, which drops leading spaces and makes one
        // dash of a run: "Anna  Lena" becomes "Anna-Lena".
        if (c != ' ')
        {
            part.push_back(c);
        }
        else if (!part.empty() && part.back() != '-')
        {
            part.push_back('-');
        }
    }
    // A space at the end of the name has left a '-' behind, which would double the one that opens
    // the date.
    while (!part.empty() && part.back() == '-')
    {
        part.pop_back();
    }
    return "Quorbel-Lernstand-" + part + FileDate(now) + ".html";
}

std::string OverviewFileName(long long now)
{
    // Without a local date FileDate is empty and the name ends right after its fixed part. Calls
    // on the same day give the same name.
    return "Quorbel-Uebersicht" + FileDate(now) + ".html";
}

std::string Escaped(const std::string& text)
{
    std::string escaped;
    // CharacterLength compares byte values above 0x7F, which a signed char could not hold as
    // positive numbers.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length = CharacterLength(bytes + i, text.size() - i);
        // Only one byte is skipped for a '?', so reading resumes at the very next byte and a valid
        // character after a broken one is kept. A refused two-byte character such as C2 85
        // therefore gives two '?'.
        if (length == 0)
        {
            escaped.push_back('?');
            ++i;
            continue;
        }
        // Looking at the first byte is enough: the bytes of a longer character are all 0x80 or
        // above and never equal one of these signs, so such a character is copied whole by the
        // default case.
        switch (text[i])
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.append(text, i, length);
            break;
        }
        i += length;
    }
    return escaped;
}
} // namespace LernstandReport
