// The gameplay of CGame, in the order a play frame runs it: spawning apples, apples
// landing on horses, apples sinking, score effects, the speed-up; answers; the horses,
// the end of a game, the lives and the score.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "game/Answer.h"
#include "game/CWitch.h"
#include "game/SharedRandom.h"
#include "media/CMyFont.h"
#include "media/CMySound.h"
#include "media/CSprite.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
constexpr int kSpawnColumns = 736; // 800 - 64 + 1 start columns for a new apple
constexpr float kSpeedUpPeriod = 90.0f;
constexpr float kSpeedUpStep = 0.5f;
constexpr float kShortestStepFrom = 1.0f;
constexpr int kPointsKinds = 5;      // 100 to 500 points
constexpr int kFallenAtGameOver = 2; // both horses

constexpr SDL_Rect kLivesLeft{221, 555, 0, 0};
constexpr SDL_Rect kLivesRight{457, 555, 0, 0};
constexpr SDL_Rect kScoreLabel{691, 10, 0, 0};
constexpr SDL_Rect kScoreText{700, 17, 0, 0};
} // namespace

void CGame::SpawnApples()
{
    m_spawnTimer += CTimer::Get()->m_elapsed;
    if (m_spawnTimer < m_spawnInterval)
    {
        return;
    }
    const auto x = static_cast<float>(std::rand() % kSpawnColumns);
    const CApple apple = MakeApple(x);
    m_apples.push_back(apple);
    m_practice.Shown(apple.GetProblem());
    // The list's copy owns the text now; the time beyond the interval is dropped.
    m_spawnTimer = 0.0f;
}

void CGame::SpeedUp()
{
    // Üben has no fixed speed-up: its pace follows the child.
    if (m_practising)
    {
        return;
    }
    m_difficultyTimer += CTimer::Get()->m_elapsed;
    if (m_difficultyTimer < kSpeedUpPeriod)
    {
        return;
    }
    if (m_spawnInterval >= kShortestStepFrom)
    {
        m_spawnInterval -= kSpeedUpStep;
    }
    m_difficultyTimer = 0.0f;
}

void CGame::UpdateApples()
{
    for (auto it = m_apples.begin(); it != m_apples.end();)
    {
        if (!it->m_active)
        {
            // Past the bottom, unanswered.
            AppleMissed(*it, false);
            it = EraseApple(m_apples, it);
            continue;
        }
        // Drawn where it stood at the start of the frame, then moved.
        it->Draw();
        it->Fall();
        ++it;
    }
}

void CGame::SubmitAnswer()
{
    const int answer = ParseAnswer(m_answer);
    m_answer.clear();
    const float sinceAnswer = m_sinceAnswer;
    m_sinceAnswer = 0.0f;

    CMySound* sound = CMySound::Get();
    std::list<SDL_Rect> struck;
    for (auto it = m_apples.begin(); it != m_apples.end();)
    {
        if (it->m_result < 0 || it->m_result != answer)
        {
            ++it;
            continue;
        }
        m_scoreDirty = true;
        SharedRandom::Reseed(1);
        const int points = std::rand() % kPointsKinds;
        m_score += points * 100 + 100;

        const SDL_Rect box = it->m_box;
        // The time the player spent on this apple: since it appeared, or since the answer
        // before, whichever came later.
        AppleStruck(*it, std::min(it->m_age, sinceAnswer));
        it = EraseApple(m_apples, it);
        m_effects.emplace_back(m_effectSprite, static_cast<float>(box.x), static_cast<float>(box.y),
                               points);
        sound->Play(sound->m_success);
        struck.push_back(box);
    }

    if (struck.empty())
    {
        sound->Play(sound->m_fail);
    }
    else if (m_witch != nullptr)
    {
        m_witch->Strike(struck);
    }
}

void CGame::CheckCollisions()
{
    bool hit = false;
    for (CHorse& horse : m_horses)
    {
        const int start = horse.CatchStart();
        const int end = horse.CatchEnd();
        const int line = horse.CatchLine();
        for (auto it = m_apples.begin(); it != m_apples.end();)
        {
            const SDL_Rect box = it->m_box;
            const bool lands = box.y + CApple::kSize > line && box.y < line &&
                               box.x + CApple::kSize > start && box.x < end;
            if (!lands)
            {
                ++it;
                continue;
            }
            AppleMissed(*it, true);
            it = EraseApple(m_apples, it);
            m_effects.emplace_back(m_effectSprite, static_cast<float>(box.x),
                                   static_cast<float>(box.y), CScoreEffect::kHitMarker);
            horse.TakeHit();
            hit = true;
        }
    }
    if (hit)
    {
        // One boing a frame, however many apples landed.
        CMySound* sound = CMySound::Get();
        sound->Play(sound->m_boing);
    }
}

void CGame::UpdateHorses()
{
    int fallen = 0;
    for (CHorse& horse : m_horses)
    {
        if (!horse.m_alive)
        {
            ++fallen;
        }
        // Counted first: a horse felled here ends the game in the next frame.
        horse.FallAtLastHit();
        horse.m_sprite->m_dest.x = static_cast<int>(horse.m_x);
        horse.m_sprite->m_dest.y = static_cast<int>(horse.m_y);
        horse.m_sprite->DrawFrame(static_cast<float>(horse.m_hits));
    }
    if (fallen != kFallenAtGameOver)
    {
        return;
    }

    m_state = GS_GAMEOVER;
    if (m_playerName.empty())
    {
        m_playerName = ScoreText::kNoName;
    }
    // A game-over frame can come round again (F5 or a click on the game-over screen);
    // the finished game is stored only the first time.
    if (!m_scoreStored)
    {
        // An Üben game's pace is the child's own: it does not enter the highscore table.
        PendingStore game;
        game.m_name = m_playerName;
        game.m_withScore = !m_practising;
        game.m_score = m_score;
        std::vector<PracticeFact> practice = m_practice.Take();
        if (Named())
        {
            game.m_practice = std::move(practice);
        }
        Keep(std::move(game));
        m_scoreStored = true;
    }
    m_highscoreDirty = true;
}

bool CGame::Named() const
{
    return ScoreText::SanitizeName(m_playerName) != ScoreText::kNoName;
}

void CGame::StorePractice()
{
    if (m_practice.Empty())
    {
        return;
    }
    // Taken first: a log that the database refused is not offered again.
    PendingStore left;
    left.m_name = m_playerName;
    left.m_practice = m_practice.Take();
    if (Named())
    {
        Keep(std::move(left));
    }
}

void CGame::Keep(PendingStore store)
{
    // A few games at most: a database held for that long loses the oldest of them.
    constexpr std::size_t kMostPending = 8;
    if (m_pending.size() >= kMostPending)
    {
        m_pending.erase(m_pending.begin());
    }
    m_pending.push_back(std::move(store));
    RetryPending();
}

void CGame::KeepProgress()
{
    if (m_state == GS_PLAYING && !m_practice.Empty())
    {
        std::vector<Problem> inPlay;
        for (const CApple& apple : m_apples)
        {
            inPlay.push_back(apple.GetProblem());
        }
        PendingStore played;
        played.m_name = m_playerName;
        played.m_practice = m_practice.TakeSettled(inPlay);
        if (Named() && !played.m_practice.empty())
        {
            Keep(std::move(played));
            return;
        }
    }
    RetryPending();
}

void CGame::RetryPending()
{
    CDBConnection* db = CDBConnection::Get();
    while (!m_pending.empty())
    {
        PendingStore& store = m_pending.front();
        // A store that fails for another reason than a held lock was reported and is not
        // tried again; one that found the lock waits with every later one for the next try,
        // so the game never waits more than once for a lock.
        if (store.m_withScore)
        {
            if (!db->InsertScore(store.m_name, store.m_score) && db->m_busy)
            {
                return;
            }
            store.m_withScore = false;
        }
        if (!store.m_practice.empty() && !db->StorePractice(store.m_name, store.m_practice) &&
            db->m_busy)
        {
            return;
        }
        m_pending.erase(m_pending.begin());
    }
}

void CGame::DrawLives()
{
    for (const CHorse& horse : m_horses)
    {
        const SDL_Rect& corner = horse.m_side == CHorse::kLeft ? kLivesLeft : kLivesRight;
        m_livesSprite->m_dest.x = corner.x;
        m_livesSprite->m_dest.y = corner.y;
        m_livesSprite->DrawFrame(static_cast<float>(horse.m_hits));
    }
}

void CGame::UpdateEffects()
{
    for (auto it = m_effects.begin(); it != m_effects.end();)
    {
        if (it->Expired())
        {
            it = m_effects.erase(it);
            continue;
        }
        it->Draw();
        it->Sink();
        ++it;
    }
}

void CGame::DrawScore()
{
    m_scoreLabelSprite->m_dest.x = kScoreLabel.x;
    m_scoreLabelSprite->m_dest.y = kScoreLabel.y;
    m_scoreLabelSprite->Draw();

    if (m_scoreDirty)
    {
        char digits[20];
        SDL_snprintf(digits, sizeof(digits), "%010d", m_score);
        FreeSurface(m_scoreText);
        m_scoreText = CMyFont::RenderBold(CMyFont::Get()->m_smallFont, digits);
        m_scoreDirty = false;
    }
    if (m_scoreText != nullptr)
    {
        SDL_Rect where = kScoreText;
        SDL_UpperBlit(m_scoreText, nullptr, CFramework::Get()->m_screen, &where);
    }
}
