// The Lernstand page of CGame: what the player in the name field (or the name chosen on the
// overview) has practised of the kind of problem F12 chose, read from the score database and
// drawn on its own picture. For a kind whose problems fit one 10 x 10 table (the Einmaleins,
// sums and differences of the range 10) every problem of the table is a cell; for the larger
// ranges the hardest problems come first, each with its mean answer time. Each cell is
// coloured by the problem's learning state and carries a mark as well (a full circle, a half
// circle, "!"), which the legend shows too, so the page reads the same to a child or parent
// who does not tell red from green. A line at the top tells how many problems became known
// this week. The page is built once and rebuilt when the kind or the range changes. Closed,
// it goes back to where it was opened from: the start page or the overview.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "assets/BakedPictures.h"
#include "game/SharedRandom.h"
#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandText.h"
#include "scores/PageDrawing.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <ctime>

namespace
{
constexpr const char* kPageFile = BakedPictures::kLernstand.file;
constexpr SDL_Point kName{248, 32};
constexpr SDL_Point kSummary{50, 70};
// The right end and top of the line of this week's progress, beside the name.
constexpr SDL_Point kProgress{750, 38};
// The board the cells lie on (the picture's dark field, inside its border).
constexpr SDL_Rect kBoard{50, 106, 700, 400};
constexpr int kTableSize = 10;
constexpr int kListColumns = 8;
constexpr int kListRows = 5;
constexpr int kListCaptionHeight = 26;
constexpr int kCellGap = 3;

// The width of a table cell's mark column.
constexpr int kMarkWidth = 16;

using PageDrawing::kDarkText;
using PageDrawing::kFill;
using PageDrawing::kLightText;
using PageDrawing::kMarks;
using PageDrawing::Write;
using PageDrawing::WriteRightAligned;

// One cell: filled in the problem's colour, its mark and the problem on it, and below it the
// mean answer time when `withTime`.
void DrawCell(SDL_Surface* page, const SDL_Rect& cell, const PracticeFact& fact, bool withTime)
{
    const Learning::EMastery mastery = Learning::MasteryOf(fact);
    const SDL_Color fill = kFill[mastery];
    SDL_Rect inner{cell.x + kCellGap, cell.y + kCellGap, cell.w - 2 * kCellGap,
                   cell.h - 2 * kCellGap};
    SDL_FillRect(page, &inner, SDL_MapRGB(page->format, fill.r, fill.g, fill.b));
    const SDL_Color text = mastery == Learning::MASTERY_NOT_MET ? kLightText : kDarkText;
    CMyFont* font = CMyFont::Get();
    if (!withTime)
    {
        SDL_Rect mark{inner.x + 1, inner.y, kMarkWidth, inner.h};
        SDL_Rect problem{inner.x + kMarkWidth - 2, inner.y, inner.w - kMarkWidth + 2, inner.h};
        Write(page, font->m_largeFont, kMarks[mastery], text, 0, 0, &mark, true);
        Write(page, font->m_smallFont, LernstandText::ProblemText(fact), text, 0, 0, &problem);
        return;
    }
    SDL_Rect upper = inner;
    upper.h = inner.h / 2 + 4;
    SDL_Rect lower = inner;
    lower.y = upper.y + upper.h - 4;
    lower.h = inner.h - upper.h + 4;
    SDL_Rect mark{inner.x + 2, inner.y + 1, kMarkWidth, kMarkWidth + 4};
    Write(page, font->m_largeFont, kMarks[mastery], text, 0, 0, &mark, true);
    Write(page, font->m_largeFont, LernstandText::ProblemText(fact), text, 0, 0, &upper);
    Write(page, font->m_smallFont, LernstandText::MeanText(fact), text, 0, 0, &lower);
}

// Every problem of the 10 x 10 table, the met ones from the record.
void DrawTable(SDL_Surface* page, ProblemKind kind, const PracticeTotals& totals)
{
    const int width = kBoard.w / kTableSize;
    const int height = kBoard.h / kTableSize;
    for (int row = 1; row <= kTableSize; ++row)
    {
        for (int column = 1; column <= kTableSize; ++column)
        {
            PracticeFact fact = LernstandText::FactAt(kind, row, column);
            for (const PracticeFact& met : totals.m_listed)
            {
                int metRow = 0;
                int metColumn = 0;
                PracticeRules::TableNumbers(met, metRow, metColumn);
                if (metRow == row && metColumn == column)
                {
                    fact = met;
                }
            }
            const SDL_Rect cell{kBoard.x + (column - 1) * width, kBoard.y + (row - 1) * height,
                                width, height};
            DrawCell(page, cell, fact, false);
        }
    }
}

// The hardest problems met in the range, as many as fit, each with its mean time.
void DrawList(SDL_Surface* page, const PracticeTotals& totals)
{
    CMyFont* font = CMyFont::Get();
    Write(page, font->m_smallFont,
          totals.m_listed.empty() ? "In diesem Zahlenraum noch nichts ge\xfc"
                                    "bt."
                                  : "Die schwierigsten Aufgaben zuerst, mit der mittleren Zeit:",
          kLightText, kBoard.x + kCellGap, kBoard.y + kCellGap);
    const int width = kBoard.w / kListColumns;
    const int height = (kBoard.h - kListCaptionHeight) / kListRows;
    const std::size_t shown =
        std::min(totals.m_listed.size(), static_cast<std::size_t>(kListColumns) * kListRows);
    for (std::size_t i = 0; i < shown; ++i)
    {
        const int column = static_cast<int>(i) % kListColumns;
        const int row = static_cast<int>(i) / kListColumns;
        const SDL_Rect cell{kBoard.x + column * width, kBoard.y + kListCaptionHeight + row * height,
                            width, height};
        DrawCell(page, cell, totals.m_listed[i], true);
    }
}
} // namespace

void CGame::ShowLernstand(bool shown)
{
    if (shown)
    {
        m_lernstandName = m_playerName;
        m_lernstandFromOverview = false;
    }
    m_state = shown ? GS_LERNSTAND : m_lernstandFromOverview ? GS_OVERVIEW : GS_START;
    // Built afresh each time it opens: the record may have grown since.
    FreeSurface(m_lernstandPage);
    FreeSurface(m_reportNotice);
    m_nameDirty = true;
}

void CGame::DrawLernstand()
{
    const ProblemKind kind = CurrentKind();
    if (m_lernstandPage == nullptr || kind != m_lernstandKind || m_numberRange != m_lernstandRange)
    {
        // A page built anew for another kind or range no longer shows what a report told.
        if (m_lernstandPage != nullptr)
        {
            FreeSurface(m_reportNotice);
        }
        FreeSurface(m_lernstandPage);
        m_lernstandPage = SDL_LoadBMP_RW(SDL_RWFromFile(kPageFile, "rb"), 1);
        if (m_lernstandPage == nullptr)
        {
            FailLoadingBitmap(kPageFile, SDL_GetError());
        }
        m_lernstandKind = kind;
        m_lernstandRange = m_numberRange;
        CMyFont* font = CMyFont::Get();
        const bool named = ScoreText::SanitizeName(m_lernstandName) != ScoreText::kNoName;
        PracticeTotals totals;
        std::string summary = "Gib auf der Startseite deinen Namen ein.";
        PageDrawing::DrawLegendMarks(m_lernstandPage);
        if (named)
        {
            Write(m_lernstandPage, font->m_largeFont, ScoreText::ShownName(m_lernstandName),
                  kLightText, kName.x, kName.y, nullptr, true);
            const auto now = static_cast<std::time_t>(SharedRandom::Now());
            std::tm local{};
            const std::tm* converted = std::localtime(&now);
            if (converted != nullptr)
            {
                local = *converted;
            }
            const long long weekStart = Learning::WeekStart(now, local);
            const bool read = CDBConnection::Get()->GetPractice(m_lernstandName, kind,
                                                                m_numberRange, totals, weekStart);
            summary = read ? LernstandText::Summary(kind, totals)
                           : "Der Lernstand kann gerade nicht gelesen werden.";
            if (read && converted != nullptr)
            {
                WriteRightAligned(m_lernstandPage, font->m_smallFont,
                                  LernstandText::Progress(totals.m_learntSince, local.tm_wday),
                                  kProgress);
            }
        }
        Write(m_lernstandPage, font->m_largeFont, summary, kLightText, kSummary.x, kSummary.y);
        if (kind == PK_TIMES || kind == PK_DIVIDE || m_numberRange <= kTableSize)
        {
            DrawTable(m_lernstandPage, kind, totals);
        }
        else
        {
            DrawList(m_lernstandPage, totals);
        }
    }
    SDL_Rect where{0, 0, 0, 0};
    SDL_UpperBlit(m_lernstandPage, nullptr, CFramework::Get()->m_screen, &where);
}
