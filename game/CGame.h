// CGame: the one record of the game. It owns the witch, the eleven sprites, the falling
// apples, the score effects, the two horses, the rendered texts and the whole play state.
// Its operations are spread over the subsystems: the main loop and input in app/, the
// gameplay and asset loading in game/, the highscore panel, the name, the Lernstand page,
// the overview and the report in scores/.
#pragma once

#include "app/ScreenReport.h"
#include "game/CApple.h"
#include "game/CHorse.h"
#include "game/CScoreEffect.h"
#include "game/GameState.h"
#include "learn/CFactPicker.h"
#include "learn/CPace.h"
#include "learn/CPracticeLog.h"
#include "learn/OverviewRow.h"

#include <SDL.h>

#include <list>
#include <string>
#include <vector>

class CSprite;
class CWitch;

class CGame
{
public:
    // Seconds between two new apples when a game starts; the speed-up shortens it.
    static constexpr float kStartSpawnInterval = 3.5f;
    // m_sinceAnswer before the first answer of a game: longer than any apple's age.
    static constexpr float kNoAnswerYet = 1.0e9f;

    CGame();
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Asset loading and release (game/CGameAssets.cpp).
    void Init();
    void Free();

    // Main loop and screen states (app/CGameLoop.cpp).
    void Run();
    void RunFrame();
    // The drawing part of a frame: the screen filled black, the screen state, the overlay.
    void DrawFrame();
    void DrawScreenState();
    // The full-screen picture the current screen state is drawn on, first of all (none for
    // the Lernstand page, which is built whole).
    CSprite* Background() const;
    void DrawHelpOverlay();
    void Reset(bool playAgain);
    void StartPlaying();
    // What the frame shows, handed to the platform when it differs from the last report.
    ScreenReport CurrentScreen() const;
    void ReportScreen();
    // Each name at most 15 characters: the string a steady frame's report holds keeps it
    // without allocating.
    const char* ScreenName() const;

    // The kind of problem new apples get, and its name: "plus", "minus", "mal", "geteilt"
    // (game/CGame.cpp).
    ProblemKind CurrentKind() const;
    const char* ModeName() const;

    // Input (app/CGameInput.cpp). The mouse's place comes from the event, in the screen's
    // 800 x 600 pixels (the renderer turns window pixels into those).
    void HandleEvent();
    void HandleKey(SDL_Scancode key);
    void HandleMouse(bool buttonReleased, SDL_Point where);

    // Gameplay (game/CGamePlay.cpp).
    void SpawnApples();
    void SpeedUp();
    void UpdateApples();
    void SubmitAnswer();
    void CheckCollisions();
    void UpdateHorses();
    void DrawLives();
    void UpdateEffects();
    void DrawScore();
    // True when the player typed a name (one the game keeps a record for).
    bool Named() const;
    // Hands the game's practice to the score database under the player's name (nothing for
    // a player without one) and starts the log afresh.
    void StorePractice();
    // What a finished or left game still has to store; kept when the database was held by
    // another writer, and tried again at the next game end, on the way back to the start
    // page and on exit (game/CGamePlay.cpp).
    struct PendingStore
    {
        std::string m_name;
        bool m_withScore = false;
        int m_score = 0;
        std::vector<PracticeFact> m_practice;
    };
    void Keep(PendingStore store);
    void RetryPending();
    // Keeps the practice of the game being played so far (the apples still in play stay in
    // the log) and what is still pending: for a page that was hidden and may be closed.
    void KeepProgress();

    // Üben (game/CGamePractice.cpp): F8 on the start page; a game that begins; the next
    // apple's problem; an apple struck or missed (also outside Üben, for the practice log);
    // the answer shown after a miss; what the end of an Üben game says was learnt.
    void TogglePractice();
    void BeginGame();
    CApple MakeApple(float x);
    void AppleStruck(const CApple& apple, float seconds);
    void AppleMissed(const CApple& apple, bool onHorse);
    void ShowLesson(const Problem& problem);
    void DrawLesson();
    void DrawLearnt();
    // The start page's line of the current choice (kind, range, Üben), and the notice that
    // Üben needs a name (scores/CGameHighscores.cpp).
    void DrawChoice();

    // Highscore panel and the player's name (scores/CGameHighscores.cpp).
    void DrawHighscores(bool help);
    void DrawName();
    // The Lernstand page (scores/CGameLernstand.cpp): opened from the start page for the name
    // typed there, or from the overview for its chosen name, and closed again back to where
    // it came from; drawn, rebuilt from the database when its kind or range changed.
    void ShowLernstand(bool shown);
    void DrawLernstand();
    // The overview of every name's Lernstand (scores/CGameOverview.cpp): opened from the start
    // page (F4) and closed again; its highlighted choice moved by a number of rows, its
    // pages turned; the choice's Lernstand opened; a pointer over a row (released: a click)
    // at a point of the screen; drawn, built once a page.
    void ShowOverview(bool shown);
    void MoveOverviewChoice(int rows);
    void TurnOverviewPage(int pages);
    void OpenOverviewChoice();
    void PointOverview(SDL_Point where, bool released);
    void DrawOverview();
    // The report to print of the page shown, the Lernstand page's name or the overview
    // (scores/CGameReport.cpp): made, saved, and what became of it told on the page until
    // it is rebuilt or left; and that notice drawn.
    void WriteReport();
    void ShowReportNotice(const std::string& text, bool utf8);
    void DrawReportNotice();

    CWitch* m_witch = nullptr;
    CSprite* m_treeSprite = nullptr;
    CSprite* m_gameOverSprite = nullptr;
    CSprite* m_appleSprite = nullptr;
    CSprite* m_effectSprite = nullptr;
    CSprite* m_horseLeftSprite = nullptr;
    CSprite* m_horseRightSprite = nullptr;
    CSprite* m_livesSprite = nullptr;
    CSprite* m_scoreLabelSprite = nullptr;
    CSprite* m_startPageSprite = nullptr;
    CSprite* m_helpSprite = nullptr;
    CSprite* m_helpBackSprite = nullptr;
    float m_spawnTimer = 0.0f;
    bool m_running = false;
    std::list<CApple> m_apples;
    std::list<CScoreEffect> m_effects;
    std::list<CHorse> m_horses;
    std::string m_answer;
    float m_spawnInterval = 0.0f;
    float m_difficultyTimer = 0.0f;
    int m_score = 0;
    SDL_Surface* m_scoreText = nullptr;
    bool m_scoreDirty = false;
    SDL_Surface* m_highscorePanel = nullptr;
    bool m_highscoreDirty = false;
    GameState m_state = GS_START;
    SDL_Surface* m_nameText = nullptr;
    std::string m_playerName;
    bool m_nameDirty = false;
    bool m_helpVisible = false;
    int m_numberRange = 10;
    // Addition (true) or subtraction (false) while m_timesMode is off; F12 turns it over.
    bool m_additionMode = true;
    // F7: multiplication or division instead; on, m_divisionMode says which of the two.
    bool m_timesMode = false;
    bool m_divisionMode = false;

    // The finished game has been stored; set at game over, cleared by Reset, so that each
    // game lands in the score table once however often the game-over frame comes round.
    bool m_scoreStored = false;

    // What the player practised in this game, stored with the game or when it is left.
    CPracticeLog m_practice;
    // Seconds of play since the last answer given with Space (the time an answer counts
    // runs from it, or from the apple's appearance where that came later).
    float m_sinceAnswer = kNoAnswerYet;

    // Üben: switched on for the next games (F8 on the start page, with a name); the game being
    // played is an Üben game; which problem comes next and how fast.
    bool m_practiceMode = false;
    bool m_practising = false;
    CFactPicker m_picker;
    CPace m_pace;
    // The problem with its answer after a miss in Üben, and the seconds it still shows.
    SDL_Surface* m_lessonText = nullptr;
    float m_lessonTimer = 0.0f;
    // The end of an Üben game: what was learnt, rendered once.
    SDL_Surface* m_learntText[2] = {nullptr, nullptr};
    bool m_learntDirty = false;
    // Stores the database refused because another writer held it, oldest first.
    std::vector<PendingStore> m_pending;
    // The start page's two lines of the choice, what they were rendered for, and the seconds
    // the notice that Üben needs a name still shows.
    SDL_Surface* m_choiceText[2] = {nullptr, nullptr};
    int m_choiceShown = -1;
    float m_noticeTimer = 0.0f;
    // The Lernstand page as last built, and what it was built for: its name (as typed, or as
    // stored when chosen on the overview) and whether the overview opened it.
    SDL_Surface* m_lernstandPage = nullptr;
    ProblemKind m_lernstandKind = PK_PLUS;
    int m_lernstandRange = 0;
    std::string m_lernstandName;
    bool m_lernstandFromOverview = false;
    // The overview: its rows as read when it opened (false: they could not be read), the
    // highlighted row, and its page as last built with the number of that page.
    std::vector<OverviewRow> m_overviewRows;
    bool m_overviewRead = false;
    int m_overviewChoice = 0;
    SDL_Surface* m_overviewPage = nullptr;
    int m_overviewPageShown = -1;
    // What became of the last report, drawn over the page's legend (nullptr when none), and
    // its text (UTF-8).
    SDL_Surface* m_reportNotice = nullptr;
    std::string m_reportText;
    // The folder reports are saved in; empty for the platform's own (ReportFolder::Save).
    std::string m_reportFolder;
    // The last screen handed to the platform (empty before the first frame).
    ScreenReport m_reportedScreen;
};
