// The overview of CGame (F4 on the start page): every name with a Lernstand in the score
// database, the most recently practised first, twenty to a page on its own picture. Each row
// has the name, the day it last practised, and for each kind of problem it practised a small
// bar of its green, yellow and red problems with their numbers, each behind the mark of its
// colour (as on the Lernstand page), so the page reads the same to a parent who does not tell
// red from green. The arrow keys move a highlighted choice, the arrow keys left and right and
// the page keys turn the pages; Return, F3, a click or a tap on a row opens that name's
// Lernstand page, which goes back here. The rows are read once when the overview opens; a
// page is built once and only blitted each frame, the highlight drawn over it.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "assets/BakedPictures.h"
#include "learn/Learning.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandText.h"
#include "scores/PageDrawing.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
constexpr const char* kPageFile = BakedPictures::kUebersicht.file;
constexpr int kRowsPerPage = 20;
// The rows on the picture's board, and the columns its headings name.
constexpr SDL_Rect kFirstRow{46, 106, 708, 20};
constexpr int kNameX = 56;
constexpr int kNameWidth = 134;
constexpr int kDateX = 196;
constexpr int kKindX = 300;
constexpr int kKindWidth = 112;
// A kind's bar, at the start of its column, and the gap between its numbers.
constexpr int kBarWidth = 30;
constexpr int kBarHeight = 10;
constexpr int kBarGap = 4;
constexpr int kNumberGap = 5;
// The board inside its border, where the page says that it has no rows.
constexpr SDL_Rect kBoard{50, 106, 700, 400};
// The right end and top of the line that counts the names and pages.
constexpr SDL_Point kPageCount{750, 38};
constexpr SDL_Color kStripe{0x16, 0x20, 0x40, 255};
constexpr SDL_Color kHighlight{0xf2, 0xc2, 0x30, 255};
constexpr int kHighlightWidth = 2;
// An en dash (UTF-8): no day known, no problem of the kind practised.
constexpr const char* kNone = "\xe2\x80\x93";

using PageDrawing::kFill;
using PageDrawing::kLightText;
using PageDrawing::Write;

void Fill(SDL_Surface* surface, const SDL_Rect& rect, SDL_Color color)
{
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, color.r, color.g, color.b));
}

// Renders a UTF-8 text in a colour and blits it with its top left at `x`, `y`, cut off at
// `width` pixels.
void WriteCut(SDL_Surface* page, const std::string& text, SDL_Color color, int x, int y, int width)
{
    SDL_Surface* rendered = CMyFont::RenderBoldUtf8(CMyFont::Get()->m_smallFont, text.c_str());
    if (rendered == nullptr)
    {
        return;
    }
    SDL_SetSurfaceColorMod(rendered, color.r, color.g, color.b);
    SDL_Rect part{0, 0, std::min(rendered->w, width), rendered->h};
    SDL_Rect where{x, y, 0, 0};
    SDL_UpperBlit(rendered, &part, page, &where);
    SDL_FreeSurface(rendered);
}

// The width of a UTF-8 text in the small font (0 when it cannot be measured).
int WidthOf(const std::string& text)
{
    int width = 0;
    int height = 0;
    return TTF_SizeUTF8(CMyFont::Get()->m_smallFont, text.c_str(), &width, &height) == 0 ? width
                                                                                         : 0;
}

// One kind's column of a row whose text starts at `y`: a bar of its green, yellow and red
// problems in proportion (each colour that has one at least two pixels wide), then each
// colour's mark and number; a dash where none of the kind's problems was practised. The bar
// gives way where the numbers need its room.
void DrawKind(SDL_Surface* page, const MasteryCounts& counts, int x, int y, int rowTop)
{
    const std::array<int, 3> numbers{counts.m_quick, counts.m_slow, counts.m_practise};
    const long long total = static_cast<long long>(numbers[0]) + numbers[1] + numbers[2];
    if (total <= 0)
    {
        WriteCut(page, kNone, kFill[Learning::MASTERY_NOT_MET], x, y, kKindWidth);
        return;
    }
    std::array<std::string, 3> texts;
    int textWidth = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        texts[i] = std::to_string(numbers[i]);
        textWidth +=
            WidthOf(PageDrawing::kMarks[i + 1]) + WidthOf(texts[i]) + 1 + (i > 0 ? kNumberGap : 0);
    }
    const int barWidth = std::clamp(kKindWidth - kBarGap - textWidth, 0, kBarWidth);
    if (barWidth >= 3 * 2)
    {
        std::array<int, 3> widths{};
        int used = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
        {
            widths[i] = numbers[i] > 0
                            ? std::max(2, static_cast<int>(static_cast<long long>(numbers[i]) *
                                                           barWidth / total))
                            : 0;
            used += widths[i];
            largest = numbers[i] > numbers[largest] ? i : largest;
        }
        widths[largest] += barWidth - used;
        int at = x;
        for (std::size_t i = 0; i < widths.size(); ++i)
        {
            Fill(page, {at, rowTop + (kFirstRow.h - kBarHeight) / 2, widths[i], kBarHeight},
                 kFill[i + 1]);
            at += widths[i];
        }
    }
    int at = x + (barWidth > 0 ? barWidth + kBarGap : 0);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        at += Write(page, CMyFont::Get()->m_smallFont, PageDrawing::kMarks[i + 1], kFill[i + 1], at,
                    y, nullptr, true) +
              1;
        at += Write(page, CMyFont::Get()->m_smallFont, texts[i], kLightText, at, y) + kNumberGap;
    }
}

// A row: the name, its last day of practice and each kind's column.
void DrawRow(SDL_Surface* page, const OverviewRow& row, int top)
{
    const int y = top + 2;
    WriteCut(page, ScoreText::ShownName(row.m_name), kLightText, kNameX, y, kNameWidth);
    const std::string day = LernstandText::Day(row.m_seen);
    WriteCut(page, day.empty() ? kNone : day, kLightText, kDateX, y, kKindX - kDateX);
    for (std::size_t kind = 0; kind < row.m_kinds.size(); ++kind)
    {
        DrawKind(page, row.m_kinds[kind], kKindX + static_cast<int>(kind) * kKindWidth, y, top);
    }
}

// Lines centred one under the other in the board's upper part: the first in the large font.
void DrawMessage(SDL_Surface* page, const char* const* lines, std::size_t count)
{
    CMyFont* font = CMyFont::Get();
    SDL_Rect line{kBoard.x, kBoard.y + 120, kBoard.w, 30};
    for (std::size_t i = 0; i < count; ++i)
    {
        Write(page, i == 0 ? font->m_largeFont : font->m_smallFont, lines[i], kLightText, 0, 0,
              &line);
        line.y += line.h;
    }
}
} // namespace

void CGame::ShowOverview(bool shown)
{
    m_state = shown ? GS_OVERVIEW : GS_START;
    m_lernstandFromOverview = false;
    FreeSurface(m_overviewPage);
    FreeSurface(m_lernstandPage);
    FreeSurface(m_reportNotice);
    m_overviewPageShown = -1;
    m_overviewChoice = 0;
    m_nameDirty = true;
    if (shown)
    {
        // Read afresh each time it opens: a game may have been played since.
        m_overviewRead = CDBConnection::Get()->GetOverview(m_overviewRows);
    }
    else
    {
        m_overviewRows.clear();
        m_overviewRows.shrink_to_fit();
    }
}

void CGame::MoveOverviewChoice(int rows)
{
    const int last = static_cast<int>(m_overviewRows.size()) - 1;
    m_overviewChoice = std::clamp(m_overviewChoice + rows, 0, std::max(last, 0));
}

void CGame::TurnOverviewPage(int pages)
{
    MoveOverviewChoice(pages * kRowsPerPage);
}

void CGame::OpenOverviewChoice()
{
    if (m_overviewChoice < 0 || m_overviewChoice >= static_cast<int>(m_overviewRows.size()))
    {
        return;
    }
    m_lernstandName = m_overviewRows[static_cast<std::size_t>(m_overviewChoice)].m_name;
    m_lernstandFromOverview = true;
    m_state = GS_LERNSTAND;
    FreeSurface(m_lernstandPage);
    FreeSurface(m_reportNotice);
}

void CGame::PointOverview(SDL_Point where, bool released)
{
    CFramework* framework = CFramework::Get();
    const int first = m_overviewChoice / kRowsPerPage * kRowsPerPage;
    const int shown = std::min(kRowsPerPage, static_cast<int>(m_overviewRows.size()) - first);
    const SDL_Rect rows{kFirstRow.x, kFirstRow.y, kFirstRow.w, shown * kFirstRow.h};
    if (SDL_PointInRect(&where, &rows) == SDL_FALSE)
    {
        SDL_SetCursor(framework->m_arrowCursor);
        return;
    }
    m_overviewChoice = first + (where.y - kFirstRow.y) / kFirstRow.h;
    if (released)
    {
        SDL_SetCursor(framework->m_arrowCursor);
        OpenOverviewChoice();
        return;
    }
    SDL_SetCursor(framework->m_handCursor);
}

void CGame::DrawOverview()
{
    const int page = m_overviewChoice / kRowsPerPage;
    if (m_overviewPage == nullptr || page != m_overviewPageShown)
    {
        // A page turned no longer shows what a report told.
        if (m_overviewPage != nullptr)
        {
            FreeSurface(m_reportNotice);
        }
        FreeSurface(m_overviewPage);
        SDL_Surface* picture = SDL_LoadBMP_RW(SDL_RWFromFile(kPageFile, "rb"), 1);
        if (picture == nullptr)
        {
            FailLoadingBitmap(kPageFile, SDL_GetError());
        }
        // In the screen's own format, each frame's blit is a plain copy of its rows.
        m_overviewPage = SDL_ConvertSurface(picture, CFramework::Get()->m_screen->format, 0);
        SDL_FreeSurface(picture);
        if (m_overviewPage == nullptr)
        {
            FailLoadingBitmap(kPageFile, SDL_GetError());
        }
        SDL_SetSurfaceBlendMode(m_overviewPage, SDL_BLENDMODE_NONE);
        m_overviewPageShown = page;
        PageDrawing::DrawLegendMarks(m_overviewPage);
        const int count = static_cast<int>(m_overviewRows.size());
        if (!m_overviewRead)
        {
            const char* const lines[] = {"Die \xdc"
                                         "bersicht kann gerade nicht gelesen werden."};
            DrawMessage(m_overviewPage, lines, 1);
        }
        else if (count == 0)
        {
            const char* const lines[] = {
                "Hier gibt es noch keinen Lernstand.", "",
                "Ein Lernstand entsteht, wenn ein Kind auf der Startseite (F2)",
                "seinen Namen eingibt und dann spielt (F5 oder der Start-Knopf)."};
            DrawMessage(m_overviewPage, lines, sizeof(lines) / sizeof(lines[0]));
        }
        else
        {
            const int pages = (count + kRowsPerPage - 1) / kRowsPerPage;
            PageDrawing::WriteRightAligned(
                m_overviewPage, CMyFont::Get()->m_smallFont,
                std::to_string(count) + (count == 1 ? " Name" : " Namen") + ", Seite " +
                    std::to_string(page + 1) + " von " + std::to_string(pages),
                kPageCount);
            const int first = page * kRowsPerPage;
            for (int i = first; i < std::min(count, first + kRowsPerPage); ++i)
            {
                const int top = kFirstRow.y + (i - first) * kFirstRow.h;
                if ((i - first) % 2 == 1)
                {
                    Fill(m_overviewPage, {kFirstRow.x, top, kFirstRow.w, kFirstRow.h}, kStripe);
                }
                DrawRow(m_overviewPage, m_overviewRows[static_cast<std::size_t>(i)], top);
            }
        }
    }
    SDL_Surface* screen = CFramework::Get()->m_screen;
    SDL_Rect where{0, 0, 0, 0};
    SDL_UpperBlit(m_overviewPage, nullptr, screen, &where);
    if (m_overviewChoice < static_cast<int>(m_overviewRows.size()))
    {
        // The highlight: a frame around the chosen row.
        const int top = kFirstRow.y + (m_overviewChoice % kRowsPerPage) * kFirstRow.h;
        const int bottom = top + kFirstRow.h - kHighlightWidth;
        const int right = kFirstRow.x + kFirstRow.w - kHighlightWidth;
        Fill(screen, {kFirstRow.x, top, kFirstRow.w, kHighlightWidth}, kHighlight);
        Fill(screen, {kFirstRow.x, bottom, kFirstRow.w, kHighlightWidth}, kHighlight);
        Fill(screen, {kFirstRow.x, top, kHighlightWidth, kFirstRow.h}, kHighlight);
        Fill(screen, {right, top, kHighlightWidth, kFirstRow.h}, kHighlight);
    }
}
