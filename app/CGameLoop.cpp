// The main loop of CGame: one frame after another, each taking at most one input event,
// advancing the timer and drawing the current screen and the help overlay. Also the two
// moves between screens that do not happen inside a frame's drawing: Reset and StartPlaying;
// and the report of what the frame shows to the platform.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "app/Platform.h"
#include "game/CWitch.h"
#include "media/CMySound.h"
#include "media/CSprite.h"
#include "media/CTimer.h"

#include <utility>

namespace
{
constexpr SDL_Rect kHelpCorner{100, 30, 0, 0};
constexpr SDL_Rect kGameOverScore{346, 460, 0, 0};

void FillBlack()
{
    SDL_Surface* screen = CFramework::Get()->m_screen;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
}
} // namespace

void CGame::Run()
{
    Mix_Music* music = CMySound::Get()->m_music;
    if (music != nullptr)
    {
        Mix_PlayMusic(music, -1);
    }
    SDL_StartTextInput();
    while (m_running)
    {
        RunFrame();
        // A page that was just hidden may be closed next: what the game must not lose is kept
        // first.
        while (Platform::FrameDone())
        {
            KeepProgress();
        }
    }
}

void CGame::RunFrame()
{
    m_nameDirty = false;
    HandleEvent();
    CTimer::Get()->Update();
    SDL_PumpEvents();
    DrawFrame();
    CFramework::Get()->Present();
    ReportScreen();
}

ScreenReport CGame::CurrentScreen() const
{
    ScreenReport report;
    report.m_screen = ScreenName();
    report.m_name = m_playerName;
    report.m_numberRange = m_numberRange;
    report.m_mode = ModeName();
    report.m_practice = m_practiceMode;
    return report;
}

void CGame::ReportScreen()
{
    ScreenReport now = CurrentScreen();
    if (now != m_reportedScreen)
    {
        m_reportedScreen = std::move(now);
        Platform::ShowScreen(m_reportedScreen);
    }
}

const char* CGame::ScreenName() const
{
    if (m_helpVisible)
    {
        return "help";
    }
    switch (m_state)
    {
    case GS_START:
        return "start";
    case GS_PLAYING:
        return "playing";
    case GS_LERNSTAND:
        // Opened from the overview, the page goes back there, not to the start page.
        return m_lernstandFromOverview ? "uebersicht-name" : "lernstand";
    case GS_OVERVIEW:
        return "uebersicht";
    default:
        return "gameover";
    }
}

void CGame::DrawFrame()
{
    // When the screen state's picture is opaque and covers the whole screen, the black
    // fill would be overwritten to the last pixel.
    const CSprite* background = Background();
    if (background == nullptr || !background->CoversTarget())
    {
        FillBlack();
    }
    DrawScreenState();
    if (m_helpVisible)
    {
        DrawHelpOverlay();
    }
}

CSprite* CGame::Background() const
{
    switch (m_state)
    {
    case GS_START:
        return m_startPageSprite;
    case GS_PLAYING:
        return m_treeSprite;
    case GS_LERNSTAND:
    case GS_OVERVIEW:
        return nullptr; // the pages are built whole (DrawLernstand, DrawOverview)
    default:
        return m_gameOverSprite;
    }
}

void CGame::DrawScreenState()
{
    if (m_state == GS_LERNSTAND || m_state == GS_OVERVIEW)
    {
        if (m_state == GS_LERNSTAND)
        {
            DrawLernstand();
        }
        else
        {
            DrawOverview();
        }
        DrawReportNotice();
        return;
    }
    Background()->Draw();
    switch (m_state)
    {
    case GS_START:
        DrawName();
        DrawHighscores(false);
        DrawChoice();
        break;
    case GS_PLAYING:
        m_witch->Animate();
        m_witch->Draw();
        // Draws the horses and may end the game; the rest of the frame still plays.
        UpdateHorses();
        if (!m_helpVisible)
        {
            SpawnApples();
            CheckCollisions();
            UpdateApples();
            m_sinceAnswer += CTimer::Get()->m_elapsed;
            UpdateEffects();
            SpeedUp();
            DrawLesson();
        }
        DrawLives();
        DrawScore();
        break;
    default:
        if (m_scoreText != nullptr)
        {
            SDL_Rect where = kGameOverScore;
            SDL_UpperBlit(m_scoreText, nullptr, CFramework::Get()->m_screen, &where);
        }
        if (m_practising)
        {
            DrawLearnt();
        }
        break;
    }
}

void CGame::DrawHelpOverlay()
{
    m_helpBackSprite->m_dest.x = kHelpCorner.x;
    m_helpBackSprite->m_dest.y = kHelpCorner.y;
    m_helpBackSprite->Draw();
    m_helpSprite->m_dest.x = kHelpCorner.x;
    m_helpSprite->m_dest.y = kHelpCorner.y;
    m_helpSprite->Draw();
    DrawHighscores(true);
}

void CGame::Reset(bool playAgain)
{
    if (!playAgain)
    {
        m_playerName.clear();
        m_nameDirty = true;
        SDL_ShowCursor(SDL_ENABLE);
        SDL_StartTextInput();
    }
    m_score = 0;
    m_spawnInterval = kStartSpawnInterval;
    m_scoreDirty = true;
    m_highscoreDirty = true;
    m_difficultyTimer = 0.0f;
    m_scoreStored = false;
    m_sinceAnswer = kNoAnswerYet;
    CTimer::Get()->Update();
    SDL_PumpEvents();
    FillBlack();
    m_spawnTimer = 0.0f;
    ClearApples(m_apples);
    m_effects.clear();
    for (CHorse& horse : m_horses)
    {
        horse.m_hits = 0;
        horse.m_alive = true;
    }
}

void CGame::StartPlaying()
{
    // The overview and a Lernstand page it opened show others' records: no game starts there.
    if (m_state == GS_OVERVIEW || (m_state == GS_LERNSTAND && m_lernstandFromOverview))
    {
        return;
    }
    // From the start page (or the Lernstand page over it) a new game begins.
    if (m_state == GS_START || m_state == GS_LERNSTAND)
    {
        BeginGame();
    }
    m_answer.clear();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StopTextInput();
    m_state = GS_PLAYING;
}
