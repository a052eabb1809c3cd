// The input of CGame: one SDL event a frame. Digit keys type the answer, Space submits it,
// the function keys switch screens (F3 the Lernstand page, F4 the overview), the help, the
// number range and the kind of problem (F12 plus or minus, F7 times or divided by) and Üben
// (F8, on the start page); F6 writes the report of the Lernstand page or the overview; on
// the overview the arrow and page keys move its choice and turn its pages, Return opens the
// choice; typed text fills the player's name on the start page; the mouse matters over the
// start button and over the overview's rows. Leaving a game (F2, Escape, closing the window)
// keeps its practice. Keys are read by scancode, so the physical key counts whatever the
// layout.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "app/StartButton.h"
#include "scores/ScoreText.h"

void CGame::HandleEvent()
{
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0)
    {
        return;
    }
    if (event.type == SDL_TEXTINPUT)
    {
        // Text input is on only on the start page; anywhere else it is ignored.
        if (m_state == GS_START && ScoreText::AppendTyped(m_playerName, event.text.text))
        {
            m_nameDirty = true;
        }
        return;
    }
    switch (event.type)
    {
    case SDL_QUIT:
        StorePractice();
        RetryPending();
        m_running = false;
        break;
    case SDL_KEYDOWN:
        HandleKey(event.key.keysym.scancode);
        break;
    case SDL_MOUSEMOTION:
        HandleMouse(false, {event.motion.x, event.motion.y});
        break;
    case SDL_MOUSEBUTTONUP:
        HandleMouse(true, {event.button.x, event.button.y});
        break;
    default:
        break;
    }
}

void CGame::HandleKey(SDL_Scancode key)
{
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9)
    {
        m_answer += static_cast<char>('1' + (key - SDL_SCANCODE_1));
        return;
    }
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9)
    {
        m_answer += static_cast<char>('1' + (key - SDL_SCANCODE_KP_1));
        return;
    }
    switch (key)
    {
    case SDL_SCANCODE_0:
    case SDL_SCANCODE_KP_0:
        m_answer += '0';
        break;
    case SDL_SCANCODE_RETURN:
        if (m_state == GS_GAMEOVER)
        {
            Reset(true);
            BeginGame();
            m_state = GS_PLAYING;
        }
        else if (m_state == GS_OVERVIEW)
        {
            OpenOverviewChoice();
        }
        break;
    case SDL_SCANCODE_ESCAPE:
        StorePractice();
        RetryPending();
        m_running = false;
        break;
    case SDL_SCANCODE_BACKSPACE:
        // The Lernstand page and the overview show records: the name stays as it is there.
        if (m_state != GS_LERNSTAND && m_state != GS_OVERVIEW &&
            ScoreText::EraseLastCharacter(m_playerName))
        {
            m_nameDirty = true;
        }
        break;
    case SDL_SCANCODE_SPACE:
        SubmitAnswer();
        break;
    case SDL_SCANCODE_F1:
        m_helpVisible = !m_helpVisible;
        break;
    case SDL_SCANCODE_F2:
        if (m_state == GS_LERNSTAND)
        {
            ShowLernstand(false);
        }
        else if (m_state == GS_OVERVIEW)
        {
            ShowOverview(false);
        }
        else if (m_state != GS_START)
        {
            StorePractice();
            RetryPending();
            Reset(false);
            m_state = GS_START;
        }
        break;
    case SDL_SCANCODE_F3:
        if (m_state == GS_START || m_state == GS_LERNSTAND)
        {
            ShowLernstand(m_state == GS_START);
        }
        else if (m_state == GS_OVERVIEW)
        {
            OpenOverviewChoice();
        }
        break;
    case SDL_SCANCODE_F4:
        // From the start page and back; from the Lernstand page to the overview (back to it
        // where the overview opened the page).
        if (m_state == GS_LERNSTAND && m_lernstandFromOverview)
        {
            ShowLernstand(false);
        }
        else if (m_state == GS_START || m_state == GS_LERNSTAND || m_state == GS_OVERVIEW)
        {
            ShowOverview(m_state != GS_OVERVIEW);
        }
        break;
    case SDL_SCANCODE_F6:
        if (m_state == GS_LERNSTAND || m_state == GS_OVERVIEW)
        {
            WriteReport();
        }
        break;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
        if (m_state == GS_OVERVIEW)
        {
            const bool back =
                key == SDL_SCANCODE_UP || key == SDL_SCANCODE_LEFT || key == SDL_SCANCODE_PAGEUP;
            if (key == SDL_SCANCODE_UP || key == SDL_SCANCODE_DOWN)
            {
                MoveOverviewChoice(back ? -1 : 1);
            }
            else
            {
                TurnOverviewPage(back ? -1 : 1);
            }
        }
        break;
    case SDL_SCANCODE_F5:
        StartPlaying();
        break;
    case SDL_SCANCODE_F9:
        m_numberRange = 10;
        break;
    case SDL_SCANCODE_F10:
        m_numberRange = 20;
        break;
    case SDL_SCANCODE_F11:
        m_numberRange = 99;
        break;
    case SDL_SCANCODE_F8:
        TogglePractice();
        break;
    case SDL_SCANCODE_F7:
        // Into multiplication first, then between multiplication and division.
        m_divisionMode = m_timesMode && !m_divisionMode;
        m_timesMode = true;
        break;
    case SDL_SCANCODE_F12:
        // Out of multiplication or division back to addition, else between the two.
        m_additionMode = m_timesMode || !m_additionMode;
        m_timesMode = false;
        break;
    default:
        break;
    }
}

void CGame::HandleMouse(bool buttonReleased, SDL_Point where)
{
    CFramework* framework = CFramework::Get();
    if (m_state == GS_OVERVIEW)
    {
        PointOverview(where, buttonReleased);
        return;
    }
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    // The Lernstand page covers the start page's button.
    if (m_state != GS_LERNSTAND && IsInsideStartButton(framework->m_startButton, x, y))
    {
        if (buttonReleased)
        {
            StartPlaying();
            SDL_SetCursor(framework->m_arrowCursor);
        }
        else
        {
            SDL_SetCursor(framework->m_handCursor);
        }
        return;
    }
    SDL_SetCursor(framework->m_arrowCursor);
}
