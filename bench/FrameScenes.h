// The fixed scenes the frame benchmark times and the pixel-identity test compares: a busy
// play screen (60 apples, 10 score effects, both horses, the witch striking three apples,
// lives and score), the same screen under the help overlay, the start page with a typed
// name and a full highscore panel, and the overview's first page of twenty names with a
// report's notice. Everything is placed from a fixed seed and the
// frame time is held at 0, so the same scene is drawn, unchanged, frame after frame.
#pragma once

#include "app/CFramework.h"
#include "game/CGame.h"
#include "game/CWitch.h"
#include "media/CMyFont.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"

#include <SDL.h>

#include <list>
#include <random>
#include <string>
#include <vector>

namespace FrameScenes
{
constexpr int kApples = 60;
constexpr int kEffects = 10;
constexpr unsigned kSeed = 20240611u;

// Stores the three games the start page's highscore panel shows; false when one was not
// stored.
inline bool StoreHighscores()
{
    CDBConnection* db = CDBConnection::Get();
    return db->InsertScore("Lena", 12300) && db->InsertScore("Jonas", 8700) &&
           db->InsertScore("Mia", 4500);
}

// Stores the practice of the overview's twenty names, each with problems of every colour in
// the kinds it practised; false when a store failed.
inline bool StoreOverviewRecords()
{
    constexpr int kNames = 20;
    for (int i = 0; i < kNames; ++i)
    {
        std::vector<PracticeFact> facts;
        for (int n = 0; n < 12 + i; ++n)
        {
            PracticeFact& fact = facts.emplace_back();
            fact.m_kind = static_cast<ProblemKind>((i + n) % 4 == 1 ? PK_TIMES : (i + n) % 4);
            fact.m_left = n / 10 + 1;
            fact.m_right = n % 10 + 1;
            if (fact.m_kind == PK_DIVIDE)
            {
                fact.m_left *= fact.m_right;
            }
            fact.m_outcomes = n % 3 == 0 ? "m" : n % 3 == 1 ? "s" : "q";
            const bool answered = fact.m_outcomes != "m";
            fact.m_shown = 1;
            fact.m_answered = answered ? 1 : 0;
            fact.m_fell = answered ? 0 : 1;
            fact.m_totalMs = fact.m_outcomes == "q" ? 1500 : answered ? 7000 : 0;
            fact.m_slowestMs = fact.m_totalMs;
        }
        if (!CDBConnection::Get()->StorePractice("Kind " + std::to_string(i + 1), facts))
        {
            return false;
        }
    }
    return true;
}

// Gives an apple a problem of our choosing; the apple's constructor draws its operands
// from a generator it reseeds from the clock, which would make every run different. False
// when the text could not be rendered or measured.
inline bool SetProblem(CApple& apple, int a, int b)
{
    apple.m_problem = std::to_string(a) + " + " + std::to_string(b);
    apple.m_result = a + b;
    FreeAppleText(apple);
    apple.m_textSurface = CMyFont::RenderBold(CMyFont::Get()->m_smallFont, apple.m_problem.c_str());
    return apple.m_textSurface != nullptr && apple.CenterText() == 0;
}

// Builds the play screen. The apples stand in ten columns and six rows above the horses'
// catch line (the top row partly above the screen), so that no apple lands on a horse.
// The scene draws from its own generator: the game's reseeds the shared one from the clock.
// False when an apple's problem could not be rendered as chosen.
inline bool BuildPlay(CGame& game)
{
    std::minstd_rand random(kSeed);
    auto draw = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    bool rendered = true;
    ClearApples(game.m_apples);
    game.m_effects.clear();
    for (int i = 0; i < kApples; ++i)
    {
        const float x = static_cast<float>(20 + (i % 10) * 76 + draw(8));
        const float y = static_cast<float>(-30 + (i / 10) * 70 + draw(8));
        const int a = draw(10) + 1;
        const int b = draw(10) + 1;
        game.m_apples.emplace_back(10, game.m_appleSprite, x, y, true);
        CApple& apple = game.m_apples.back();
        rendered = SetProblem(apple, a, b) && rendered;
        apple.m_frame = static_cast<float>(i % 20) + 0.5f;
    }
    for (int i = 0; i < kEffects; ++i)
    {
        game.m_effects.emplace_back(game.m_effectSprite, static_cast<float>(90 + i * 62),
                                    static_cast<float>(400 + (i % 3) * 25), i % 6);
    }
    int hits = 1;
    for (CHorse& horse : game.m_horses)
    {
        horse.m_hits = hits++;
        horse.m_alive = true;
    }

    // The witch strikes the apples number 5 (partly above the screen), 23 and 47.
    std::list<SDL_Rect> targets;
    int index = 0;
    for (const CApple& apple : game.m_apples)
    {
        if (index == 5 || index == 23 || index == 47)
        {
            targets.push_back(apple.m_box);
        }
        ++index;
    }
    game.m_witch->Strike(targets);

    game.m_score = 12300;
    game.m_scoreDirty = true;
    game.m_highscoreDirty = true;
    // Held far below the spawn interval, so no apple is made.
    game.m_spawnTimer = -1.0e6f;
    game.m_difficultyTimer = 0.0f;
    game.m_helpVisible = false;
    game.m_state = GS_PLAYING;
    CTimer::Get()->m_elapsed = 0.0f;
    return rendered;
}

// Builds the start page with a typed name; its panel is built from the stored games.
inline void BuildStart(CGame& game)
{
    game.m_state = GS_START;
    game.m_helpVisible = false;
    game.m_playerName = "Annika";
    game.m_nameDirty = true;
    game.m_highscoreDirty = true;
    CTimer::Get()->m_elapsed = 0.0f;
}

// Opens the overview from the start page, its fourth row chosen, with the notice of a saved
// report over its legend.
inline void BuildOverview(CGame& game)
{
    game.m_state = GS_START;
    game.m_helpVisible = false;
    game.ShowOverview(true);
    game.MoveOverviewChoice(3);
    game.ShowReportNotice("Bericht gespeichert: /home/anna/Dokumente/"
                          "Quorbel-Uebersicht-2026-12-18.html",
                          true);
    CTimer::Get()->m_elapsed = 0.0f;
}

// Turns the framework's full-screen desktop window into one of the screen's size, so that
// Present copies the screen one to one. The size the renderer then draws into goes to w, h.
inline bool UseScreenSizedWindow(int& w, int& h)
{
    CFramework* framework = CFramework::Get();
    SDL_SetWindowFullscreen(framework->m_window, 0);
    SDL_SetWindowSize(framework->m_window, CFramework::kScreenWidth, CFramework::kScreenHeight);
    SDL_PumpEvents();
    SDL_GetRendererOutputSize(framework->m_renderer, &w, &h);
    return w == CFramework::kScreenWidth && h == CFramework::kScreenHeight;
}

// The first frame of a scene renders its texts; from the second frame on the scene is
// steady (the main loop clears the name's flag at the start of every frame).
inline void Settle(CGame& game)
{
    game.DrawFrame();
    game.m_nameDirty = false;
}
} // namespace FrameScenes
