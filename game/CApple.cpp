// CApple: choosing an apple's problem, rendering and centring its text, its fall and its
// drawing; freeing its text when it leaves a list.
#include "game/CApple.h"

#include "app/CFramework.h"
#include "app/ShowError.h"
#include "game/SharedRandom.h"
#include "learn/TimesFacts.h"
#include "media/CMyFont.h"
#include "media/CSprite.h"
#include "media/CTimer.h"

#include <cstdlib>

namespace
{
constexpr int kProblemBufferSize = 10;
constexpr int kFallbackOffsetX = 16;
constexpr int kFallbackOffsetY = 24;

int ValidRange(int range)
{
    return (range == 10 || range == 20 || range == 99) ? range : 10;
}
} // namespace

CApple::CApple(int range, CSprite* sprite, float x, float y, bool addition)
    : CApple(range, sprite, x, y, addition ? PK_PLUS : PK_MINUS)
{
}

CApple::CApple(int range, CSprite* sprite, float x, float y, ProblemKind kind)
    : m_sprite(sprite), m_x(x), m_y(y), m_range(ValidRange(range)), m_addition(kind == PK_PLUS),
      m_kind(kind)
{
    MakeProblem();
    Finish(sprite, x, y);
}

CApple::CApple(int range, CSprite* sprite, float x, float y, const Problem& problem)
    : m_sprite(sprite), m_x(x), m_y(y), m_range(ValidRange(range))
{
    SetProblem(problem);
    Finish(sprite, x, y);
}

void CApple::SetProblem(const Problem& problem)
{
    m_kind = problem.m_kind;
    m_addition = problem.m_kind == PK_PLUS;
    m_left = problem.m_left;
    m_right = problem.m_right;
    m_result = Problems::Result(problem);
    m_problem = Problems::Text(problem);
}

void CApple::Finish(CSprite* sprite, float x, float y)
{
    m_box = {static_cast<int>(x), static_cast<int>(y), sprite->m_dest.w, sprite->m_dest.h};

    CMyFont* font = CMyFont::Get();
    if (!font->m_loaded)
    {
        ExitAfterFatalError();
    }
    m_textSurface = CMyFont::RenderBold(font->m_smallFont, m_problem.c_str());
    if (m_textSurface == nullptr)
    {
        ShowError("Text Rendern gescheitert!", SDL_GetError(), false);
        ExitAfterFatalError();
    }
    if (CenterText() == 1)
    {
        m_textOffsetX = kFallbackOffsetX;
        m_textOffsetY = kFallbackOffsetY;
    }
    m_active = true;
}

// Addition and subtraction: two operands from 1 to the range, each after its own reseed
// (factors 1 and 7); a subtraction reseeds once more (factor 3) and draws which operand it
// takes away from their sum. Multiplication and division: one reseed (factor 1) and one draw
// of a fact of the range (TimesFacts), every fact equally likely; a multiplication shows
// "a · b", a division the same fact as "a·b : b" with the answer a.
void CApple::MakeProblem()
{
    char text[kProblemBufferSize];
    if (m_kind == PK_TIMES || m_kind == PK_DIVIDE)
    {
        SharedRandom::Reseed(1);
        const auto [a, b] = TimesFacts::Fact(m_range, std::rand() % TimesFacts::Count(m_range));
        if (m_kind == PK_TIMES)
        {
            m_left = a;
            m_result = a * b;
            SDL_snprintf(text, sizeof(text), "%d \xB7 %d", a, b);
        }
        else
        {
            m_left = a * b;
            m_result = a;
            SDL_snprintf(text, sizeof(text), "%d : %d", a * b, b);
        }
        m_right = b;
        m_problem = text;
        return;
    }

    SharedRandom::Reseed(1);
    const int a = std::rand() % m_range + 1;
    SharedRandom::Reseed(7);
    const int b = std::rand() % m_range + 1;

    if (m_kind == PK_PLUS)
    {
        m_result = a + b;
        m_left = a;
        m_right = b;
        SDL_snprintf(text, sizeof(text), "%d + %d", a, b);
    }
    else
    {
        // The minuend is the sum of both operands, so the result is never below 1.
        SharedRandom::Reseed(3);
        const int sum = a + b;
        const int subtrahend = std::rand() % 2 == 1 ? b : a;
        SDL_snprintf(text, sizeof(text), "%d - %d", sum, subtrahend);
        m_result = sum - subtrahend;
        m_left = sum;
        m_right = subtrahend;
    }
    m_problem = text;
}

int CApple::CenterText()
{
    int width = 0;
    int height = 0;
    if (TTF_SizeText(CMyFont::Get()->m_smallFont, m_problem.c_str(), &width, &height) != 0)
    {
        ShowError("Kann Text Metrik nicht ermitteln!", SDL_GetError(), true);
        return 1;
    }
    m_textOffsetX = (kSize - width) / 2;
    m_textOffsetY = (kSize - height) / 2;
    return 0;
}

void CApple::Fall()
{
    const float elapsed = CTimer::Get()->m_elapsed;
    m_y += elapsed * kFallSpeed;
    m_age += elapsed;
    m_box.y = static_cast<int>(m_y);
    m_frame += elapsed * kFrameRate;
    if (m_frame >= kFrameCount)
    {
        m_frame -= kFrameCount;
    }
    if (m_y > kBottom)
    {
        m_active = false;
    }
}

void CApple::Draw()
{
    m_textRect.x = static_cast<int>(static_cast<float>(m_textOffsetX) + m_x);
    m_textRect.y = static_cast<int>(static_cast<float>(m_textOffsetY) + m_y);
    m_sprite->m_dest.x = static_cast<int>(m_x);
    m_sprite->m_dest.y = static_cast<int>(m_y);
    m_sprite->DrawFrame(m_frame);
    if (SDL_UpperBlit(m_textSurface, nullptr, CFramework::Get()->m_screen, &m_textRect) == -1)
    {
        ShowError("Text in den Bildschirm blitten schlug fehl!", SDL_GetError(), true);
    }
}

void FreeAppleText(CApple& apple)
{
    FreeSurface(apple.m_textSurface);
}

std::list<CApple>::iterator EraseApple(std::list<CApple>& apples, std::list<CApple>::iterator apple)
{
    FreeAppleText(*apple);
    return apples.erase(apple);
}

void ClearApples(std::list<CApple>& apples)
{
    for (CApple& apple : apples)
    {
        FreeAppleText(apple);
    }
    apples.clear();
}
