// The report of CGame (F6 on the Lernstand page and on the overview): the page's record as a
// file to print (LernstandReport), saved where the platform keeps documents (ReportFolder),
// and a notice over the page's legend that tells where the file went or what failed, drawn
// until the page is rebuilt or left. The Lernstand page's report holds its name's whole
// record, read afresh; the overview's holds the rows the page shows.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "game/SharedRandom.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "scores/LernstandReport.h"
#include "scores/PageDrawing.h"
#include "scores/ReportFolder.h"
#include "scores/ReportRecord.h"
#include "scores/ScoreText.h"

#include <string>
#include <vector>

namespace
{
// The notice's box over both pictures' legends, its border and the room beside its text.
constexpr SDL_Rect kNoticeBox{30, 518, 740, 40};
constexpr int kBorder = 2;
constexpr int kPadding = 10;
constexpr SDL_Color kBoxFill{0x0f, 0x16, 0x30, 255};
constexpr SDL_Color kBoxBorder{0xf2, 0xc2, 0x30, 255};
// An ellipsis (UTF-8), where the front of a line too long for the box was left out.
constexpr const char* kEllipsis = "\xe2\x80\xa6";

// A Latin-1 text as UTF-8.
std::string Utf8OfLatin1(const std::string& text)
{
    std::string utf8;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            utf8 += c;
        }
        else
        {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

bool Fits(const std::string& text, int width)
{
    int w = 0;
    int h = 0;
    return TTF_SizeUTF8(CMyFont::Get()->m_smallFont, text.c_str(), &w, &h) == 0 && w <= width;
}

// The line as it fits `width`: whole, or its end behind an ellipsis (the end of a path is
// its file's name), cut before a whole UTF-8 character.
std::string Fitted(const std::string& line, int width)
{
    std::size_t from = 0;
    while (from < line.size() && !Fits((from > 0 ? kEllipsis : "") + line.substr(from), width))
    {
        ++from;
        while (from < line.size() && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80)
        {
            ++from;
        }
    }
    return (from > 0 ? kEllipsis : "") + line.substr(from);
}

// The lines of a notice: one where it fits, else two, split after its first ": " ("Bericht
// gespeichert:" and the path, or the failure and its reason).
std::vector<std::string> NoticeLines(const std::string& text, int width)
{
    const std::size_t split = text.find(": ");
    if (Fits(text, width) || split == std::string::npos)
    {
        return {Fitted(text, width)};
    }
    return {Fitted(text.substr(0, split + 1), width), Fitted(text.substr(split + 2), width)};
}
} // namespace

void CGame::WriteReport()
{
    const auto now = static_cast<long long>(SharedRandom::Now());
    std::string fileName;
    std::string content;
    if (m_state == GS_OVERVIEW)
    {
        if (!m_overviewRead)
        {
            ShowReportNotice("Kein Bericht: Die \xdc"
                             "bersicht kann gerade nicht gelesen werden.",
                             false);
            return;
        }
        fileName = LernstandReport::OverviewFileName(now);
        content = LernstandReport::OverviewHtml(m_overviewRows, now);
    }
    else
    {
        if (ScoreText::SanitizeName(m_lernstandName) == ScoreText::kNoName)
        {
            ShowReportNotice("Kein Bericht: Gib zuerst auf der Startseite einen Namen ein.", false);
            return;
        }
        // A kind that cannot be read is reported by the connection and said in the report.
        LernstandReport::ChildRecord record;
        ReportRecord::Read(m_lernstandName, record);
        fileName = LernstandReport::ChildFileName(m_lernstandName, now);
        content = LernstandReport::ChildHtml(record, now);
    }
    ShowReportNotice(m_reportFolder.empty()
                         ? ReportFolder::Save(fileName, content)
                         : ReportFolder::SaveIn(m_reportFolder, fileName, content),
                     true);
}

void CGame::ShowReportNotice(const std::string& text, bool utf8)
{
    m_reportText = utf8 ? text : Utf8OfLatin1(text);
    FreeSurface(m_reportNotice);
    m_reportNotice =
        SDL_CreateRGBSurfaceWithFormat(0, kNoticeBox.w, kNoticeBox.h, 32, SDL_PIXELFORMAT_RGB888);
    if (m_reportNotice == nullptr)
    {
        return;
    }
    SDL_FillRect(m_reportNotice, nullptr,
                 SDL_MapRGB(m_reportNotice->format, kBoxBorder.r, kBoxBorder.g, kBoxBorder.b));
    const SDL_Rect inside{kBorder, kBorder, kNoticeBox.w - 2 * kBorder, kNoticeBox.h - 2 * kBorder};
    SDL_FillRect(m_reportNotice, &inside,
                 SDL_MapRGB(m_reportNotice->format, kBoxFill.r, kBoxFill.g, kBoxFill.b));
    const std::vector<std::string> lines = NoticeLines(m_reportText, inside.w - 2 * kPadding);
    const int lineHeight = TTF_FontLineSkip(CMyFont::Get()->m_smallFont);
    int y = (kNoticeBox.h - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const std::string& line : lines)
    {
        const SDL_Rect box{inside.x, y, inside.w, lineHeight};
        PageDrawing::Write(m_reportNotice, CMyFont::Get()->m_smallFont, line,
                           PageDrawing::kLightText, 0, 0, &box, true);
        y += lineHeight;
    }
}

void CGame::DrawReportNotice()
{
    if (m_reportNotice != nullptr)
    {
        SDL_Rect where = kNoticeBox;
        SDL_UpperBlit(m_reportNotice, nullptr, CFramework::Get()->m_screen, &where);
    }
}
