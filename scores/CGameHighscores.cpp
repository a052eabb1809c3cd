// The start page's texts of CGame: the highscore panel (rebuilt from the score database
// when it changed, drawn on the start page and on the help overlay), the player's name, and
// the current choice of problems and Üben (rendered again only when it changes).
#include "game/CGame.h"

#include "app/CFramework.h"
#include "assets/BakedPictures.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"
#include "scores/ScoreText.h"

namespace
{
constexpr const char* kPanelFile = BakedPictures::kHighscore.file;
constexpr SDL_Rect kPanelOnStartPage{511, 393, 0, 0};
constexpr SDL_Rect kPanelOnHelp{403, 417, 0, 0};
constexpr SDL_Rect kName{520, 270, 0, 0};
constexpr int kNameColumn = 19;
constexpr int kScoreColumn = 146;
constexpr int kFirstRow = 7;
constexpr int kRowHeight = 20;
// The two lines of the choice, in the picture's box below the highscore panel.
constexpr SDL_Rect kChoiceLines[] = {{520, 474, 0, 0}, {520, 493, 0, 0}};
constexpr SDL_Color kChoiceYellow{0xff, 0xd2, 0x3f, 255};
constexpr const char* kKindNames[] = {"Plus", "Minus", "Mal", "Geteilt"};

// Renders one text of the panel and blits it at the given place; nothing when the text
// renders to nothing.
void BlitPanelText(SDL_Surface* panel, const std::string& text, int x, int y)
{
    SDL_Surface* rendered = CMyFont::RenderBold(CMyFont::Get()->m_smallFont, text.c_str());
    if (rendered == nullptr)
    {
        return;
    }
    SDL_Rect where{x, y, 0, 0};
    SDL_UpperBlit(rendered, nullptr, panel, &where);
    SDL_FreeSurface(rendered);
}

void BlitToScreen(SDL_Surface* surface, const SDL_Rect& corner)
{
    SDL_Rect where = corner;
    SDL_UpperBlit(surface, nullptr, CFramework::Get()->m_screen, &where);
}
} // namespace

void CGame::DrawHighscores(bool help)
{
    if (m_highscoreDirty)
    {
        FreeSurface(m_highscorePanel);
        // Every build starts from a clean copy of the picture.
        m_highscorePanel = SDL_LoadBMP_RW(SDL_RWFromFile(kPanelFile, "rb"), 1);
        if (m_highscorePanel == nullptr)
        {
            FailLoadingBitmap(kPanelFile, SDL_GetError());
        }
        int y = kFirstRow;
        for (const CDBConnection::Row& row : CDBConnection::Get()->GetHighscores())
        {
            BlitPanelText(m_highscorePanel, row.first, kNameColumn, y);
            BlitPanelText(m_highscorePanel, row.second, kScoreColumn, y);
            y += kRowHeight;
        }
        m_highscoreDirty = false;
    }
    if (m_highscorePanel != nullptr)
    {
        BlitToScreen(m_highscorePanel, help ? kPanelOnHelp : kPanelOnStartPage);
    }
}

void CGame::DrawName()
{
    CMyFont* font = CMyFont::Get();
    if (!font->m_loaded)
    {
        return;
    }
    if (m_nameDirty)
    {
        FreeSurface(m_nameText);
        // The name holds what the keyboard typed, UTF-8; it is cut at a character boundary.
        const std::string shown = ScoreText::ShownName(m_playerName);
        if (!shown.empty())
        {
            m_nameText = CMyFont::RenderBoldUtf8(font->m_largeFont, shown.c_str());
        }
    }
    if (m_nameText != nullptr)
    {
        BlitToScreen(m_nameText, kName);
    }
}

void CGame::DrawChoice()
{
    CMyFont* font = CMyFont::Get();
    if (!font->m_loaded)
    {
        return;
    }
    const bool named = Named();
    if (m_noticeTimer > 0.0f)
    {
        m_noticeTimer = named ? 0.0f : m_noticeTimer - CTimer::Get()->m_elapsed;
    }
    const bool notice = m_noticeTimer > 0.0f;
    const bool pending = !m_pending.empty();
    // What the lines show, as one number: rendered again only when it changes.
    const int shown = (((CurrentKind() * 100 + m_numberRange) * 2 + (m_practiceMode ? 1 : 0)) * 4 +
                       (named ? 2 : 0) + (notice ? 1 : 0)) *
                          2 +
                      (pending ? 1 : 0);
    if (shown != m_choiceShown)
    {
        m_choiceShown = shown;
        const bool times = m_timesMode;
        const int largest = times && m_numberRange == 99 ? 100 : m_numberRange;
        const std::string kind = std::string("Aufgaben: ") + kKindNames[CurrentKind()] + " bis " +
                                 std::to_string(largest);
        const char* practice = "\xdc"
                               "ben: aus (F8)";
        if (pending)
        {
            // Another player's game holds the scores: the last game is stored later.
            practice = "Das letzte Spiel wird bald gespeichert.";
        }
        else if (notice)
        {
            practice = "F\xfcr \xdc"
                       "ben erst deinen Namen eingeben!";
        }
        else if (m_practiceMode)
        {
            practice = named ? "\xdc"
                               "ben: an (ohne Bestenliste)"
                             : "\xdc"
                               "ben: an, es braucht deinen Namen";
        }
        FreeSurface(m_choiceText[0]);
        FreeSurface(m_choiceText[1]);
        m_choiceText[0] = CMyFont::RenderBold(font->m_smallFont, kind.c_str());
        m_choiceText[1] = CMyFont::RenderBold(font->m_smallFont, practice);
        if (m_choiceText[1] != nullptr && (m_practiceMode || notice || pending))
        {
            SDL_SetSurfaceColorMod(m_choiceText[1], kChoiceYellow.r, kChoiceYellow.g,
                                   kChoiceYellow.b);
        }
    }
    for (int line = 0; line < 2; ++line)
    {
        if (m_choiceText[line] != nullptr)
        {
            BlitToScreen(m_choiceText[line], kChoiceLines[line]);
        }
    }
}
