// Üben of CGame: F8 on the start page switches it on for the next games (it works from the
// name's learning record, so it needs a name); a game that begins in it takes its problems
// from the picker (learn/CFactPicker.h) and its pace from the child (learn/CPace.h) instead
// of the fixed speed-up; a miss shows the problem with its answer for two seconds while the
// game goes on; its end names what was learnt. Apples struck or missed are logged for the
// practice record in every game.
#include "game/CGame.h"

#include "app/CFramework.h"
#include "game/SharedRandom.h"
#include "learn/Learning.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "media/CTimer.h"
#include "scores/CDBConnection.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr float kSpawnY = -60.0f;
// How long the answer after a miss shows, and where: its box's middle.
constexpr float kLessonSeconds = 2.0f;
constexpr SDL_Point kLessonMiddle{400, 190};
constexpr int kLessonPadding = 14;
constexpr Uint8 kLessonAlpha = 215;
constexpr SDL_Color kLessonBox{0x1d, 0x27, 0x44, 255};
constexpr SDL_Color kYellow{0xff, 0xd2, 0x3f, 255};
// The end screen's box of what was learnt.
constexpr SDL_Rect kLearntBox{110, 262, 580, 84};
constexpr int kMostLearntShown = 5;

// A text rendered in a colour on a box of the lesson's colour, its edges `padding` wide; the
// box is drawn translucent. nullptr when the text cannot be rendered.
SDL_Surface* OnBox(SDL_Surface* text, SDL_Color color, int padding)
{
    if (text == nullptr)
    {
        return nullptr;
    }
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, text->w + 2 * padding, text->h + padding,
                                                      32, SDL_PIXELFORMAT_ARGB8888);
    if (box != nullptr)
    {
        SDL_FillRect(box, nullptr,
                     SDL_MapRGBA(box->format, kLessonBox.r, kLessonBox.g, kLessonBox.b, 255));
        SDL_SetSurfaceColorMod(text, color.r, color.g, color.b);
        SDL_Rect where{padding, padding / 2, 0, 0};
        SDL_UpperBlit(text, nullptr, box, &where);
        SDL_SetSurfaceBlendMode(box, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(box, kLessonAlpha);
    }
    SDL_FreeSurface(text);
    return box;
}
} // namespace

void CGame::TogglePractice()
{
    if (m_state != GS_START)
    {
        return;
    }
    if (!m_practiceMode && !Named())
    {
        // Üben works from the name's record: the start page asks for a name first.
        m_noticeTimer = 4.0f;
        return;
    }
    m_practiceMode = !m_practiceMode;
    m_noticeTimer = 0.0f;
}

void CGame::BeginGame()
{
    m_practising = m_practiceMode && Named();
    m_picker.Clear();
    m_pace.Start();
    FreeSurface(m_lessonText);
    m_lessonTimer = 0.0f;
    m_learntDirty = true;
    if (m_practising)
    {
        m_spawnInterval = m_pace.Interval();
    }
}

CApple CGame::MakeApple(float x)
{
    if (!m_practising)
    {
        return CApple(m_numberRange, m_appleSprite, x, kSpawnY, CurrentKind());
    }
    const ProblemKind kind = CurrentKind();
    if (!m_picker.HasKind(kind))
    {
        // The record of the kind, once a game: what happens in the game is kept by the picker.
        std::vector<PracticeFact> record;
        CDBConnection::Get()->GetLearning(m_playerName, kind, record);
        m_picker.Load(kind, record);
    }
    std::vector<Problem> inPlay;
    inPlay.reserve(m_apples.size());
    for (const CApple& apple : m_apples)
    {
        inPlay.push_back(apple.GetProblem());
    }
    SharedRandom::Reseed(1);
    const Problem problem = m_picker.Next(kind, m_numberRange, inPlay, SharedRandom::Now());
    return CApple(m_numberRange, m_appleSprite, x, kSpawnY, problem);
}

void CGame::AppleStruck(const CApple& apple, float seconds)
{
    const char outcome = m_practice.Answered(apple.GetProblem(), seconds);
    if (!m_practising)
    {
        return;
    }
    m_picker.Left(apple.GetProblem(), outcome, SharedRandom::Now());
    m_pace.Struck(seconds, m_picker.Unknown(CurrentKind(), m_numberRange));
    m_spawnInterval = m_pace.Interval();
}

void CGame::AppleMissed(const CApple& apple, bool onHorse)
{
    m_practice.Missed(apple.GetProblem(), onHorse);
    if (!m_practising)
    {
        return;
    }
    m_picker.Left(apple.GetProblem(), Learning::kMissed, SharedRandom::Now());
    m_pace.Missed();
    m_spawnInterval = m_pace.Interval();
    ShowLesson(apple.GetProblem());
}

void CGame::ShowLesson(const Problem& problem)
{
    FreeSurface(m_lessonText);
    const std::string text = Problems::TextWithResult(problem);
    m_lessonText = OnBox(CMyFont::RenderBold(CMyFont::Get()->m_lessonFont, text.c_str()), kYellow,
                         kLessonPadding);
    m_lessonTimer = kLessonSeconds;
}

void CGame::DrawLesson()
{
    if (m_lessonText == nullptr)
    {
        return;
    }
    m_lessonTimer -= CTimer::Get()->m_elapsed;
    if (m_lessonTimer <= 0.0f)
    {
        FreeSurface(m_lessonText);
        return;
    }
    SDL_Rect where{kLessonMiddle.x - m_lessonText->w / 2, kLessonMiddle.y - m_lessonText->h / 2, 0,
                   0};
    SDL_UpperBlit(m_lessonText, nullptr, CFramework::Get()->m_screen, &where);
}

void CGame::DrawLearnt()
{
    if (m_learntDirty)
    {
        m_learntDirty = false;
        FreeSurface(m_learntText[0]);
        FreeSurface(m_learntText[1]);
        const std::vector<Problem> learnt = m_picker.Learnt();
        std::string first = "Neu gelernt:";
        std::string second;
        for (std::size_t i = 0; i < learnt.size() && i < kMostLearntShown; ++i)
        {
            second += (i > 0 ? ", " : "") + Problems::Text(learnt[i]);
        }
        if (learnt.size() > kMostLearntShown)
        {
            second += " und " + std::to_string(learnt.size() - kMostLearntShown) + " mehr";
        }
        if (learnt.empty())
        {
            first = "Gut ge\xfc"
                    "bt!";
            second = "Was noch fehlt, kommt beim n\xe4"
                     "chsten Mal wieder.";
        }
        CMyFont* font = CMyFont::Get();
        m_learntText[0] = CMyFont::RenderBold(font->m_largeFont, first.c_str());
        m_learntText[1] = CMyFont::RenderBold(font->m_largeFont, second.c_str());
        if (m_learntText[0] != nullptr)
        {
            SDL_SetSurfaceColorMod(m_learntText[0], kYellow.r, kYellow.g, kYellow.b);
        }
    }
    SDL_Surface* screen = CFramework::Get()->m_screen;
    SDL_Rect box = kLearntBox;
    SDL_FillRect(screen, &box, SDL_MapRGB(screen->format, kYellow.r, kYellow.g, kYellow.b));
    box = {kLearntBox.x + 3, kLearntBox.y + 3, kLearntBox.w - 6, kLearntBox.h - 6};
    SDL_FillRect(screen, &box,
                 SDL_MapRGB(screen->format, kLessonBox.r, kLessonBox.g, kLessonBox.b));
    for (int line = 0; line < 2; ++line)
    {
        SDL_Surface* text = m_learntText[line];
        if (text != nullptr)
        {
            SDL_Rect where{kLearntBox.x + (kLearntBox.w - text->w) / 2,
                           kLearntBox.y + 12 + line * 32, 0, 0};
            SDL_UpperBlit(text, nullptr, screen, &where);
        }
    }
}
