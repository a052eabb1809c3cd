// The input of CGame: one SDL event a frame. Digit keys type the answer, Space submits it,
// the function keys switch screens (F3 the Lernstand page), the help, the number range and
// the kind of problem (F12 plus or minus, F7 times or divided by) and Üben (F8, on the start
// page); typed text fills the player's name on the start page; the mouse only matters over
// the start button. Leaving a game (F2, Escape, closing the window) keeps its practice. Keys
// are read by scancode, so the physical key counts whatever the layout.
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
        HandleMouse(false);
        break;
    case SDL_MOUSEBUTTONUP:
        HandleMouse(true);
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
        break;
    case SDL_SCANCODE_ESCAPE:
        StorePractice();
        RetryPending();
        m_running = false;
        break;
    case SDL_SCANCODE_BACKSPACE:
        // The Lernstand page shows the name's record: the name stays as it is there.
        if (m_state != GS_LERNSTAND && ScoreText::EraseLastCharacter(m_playerName))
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

void CGame::HandleMouse(bool buttonReleased)
{
    CFramework* framework = CFramework::Get();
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
