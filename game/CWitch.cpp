// CWitch: the witch's sheets, her blinking and striking, and the striped lightning she
// draws pixel by pixel into the screen surface.
#include "game/CWitch.h"

#include "app/CFramework.h"
#include "assets/BakedPictures.h"
#include "game/SharedRandom.h"
#include "media/CSprite.h"
#include "media/CTimer.h"

#include <cmath>
#include <cstdlib>
#include <utility>

float CWitch::s_blinkDelay = kDefaultBlinkDelay;
bool CWitch::s_walkUp = false;

namespace
{
constexpr float kBlinkTime = 0.5f;
constexpr float kStrikeTime = 0.7f;
constexpr float kMinBlinkDelay = 1.0f;
constexpr float kMaxBlinkDelay = 6.0f;

constexpr int kWitchX = 314;
constexpr int kWitchY = 276;
constexpr int kFlashX = 364;
constexpr int kFlashY = 308;
constexpr int kBoltX = 378; // the wand's tip on the screen
constexpr int kBoltY = 322;
constexpr int kBoltWidth = 7; // lines side by side in one bolt
constexpr int kAppleCentre = 32;

// Loads one of her keyed sheets, drawn by frame or (a frame count of 0) whole.
CSprite* LoadWitchSheet(const BakedPicture& picture, int frameCount)
{
    auto* sprite = new CSprite();
    sprite->m_target = CFramework::Get()->m_screen;
    sprite->LoadSheet(picture.file, frameCount, picture.frameWidth, picture.frameHeight);
    sprite->SetColorKey();
    return sprite;
}
} // namespace

void CWitch::Init()
{
    m_frame = kRest;
    m_timer = 0.0f;
    m_witchSprite = LoadWitchSheet(BakedPictures::kWitchey, BakedPictures::kWitchey.frameCount);
    m_flashSprite = LoadWitchSheet(BakedPictures::kFlashbgr, 0);
    m_flashSprite->SetTranslucent(146);
}

void CWitch::Strike(const std::list<SDL_Rect>& targets)
{
    m_timer = 0.0f;
    m_frame = kStrike;
    m_targets = targets;
}

void CWitch::Animate()
{
    m_timer += CTimer::Get()->m_elapsed;
    if (s_blinkDelay <= kMinBlinkDelay || s_blinkDelay >= kMaxBlinkDelay)
    {
        s_blinkDelay = kDefaultBlinkDelay;
    }

    if (m_frame != kStrike)
    {
        if (m_timer >= s_blinkDelay)
        {
            m_timer = 0.0f;
            m_frame = kBlink;
        }
        if (m_frame == kBlink && m_timer >= kBlinkTime)
        {
            m_timer = 0.0f;
            m_frame = kRest;
            // One step of the delay's walk, alternately down and up by 0 or 1 second.
            std::srand(SharedRandom::Now());
            const int step = std::rand() % 2;
            s_blinkDelay += static_cast<float>(s_walkUp ? step : -step);
            s_walkUp = !s_walkUp;
        }
    }
    if (m_frame == kStrike && m_timer >= kStrikeTime)
    {
        m_timer = 0.0f;
        SharedRandom::Reseed(1);
        // After a strike she rests or blinks, with equal chance.
        m_frame = static_cast<float>(std::rand() % 2);
    }
}

void CWitch::Draw()
{
    m_witchSprite->m_dest.x = kWitchX;
    m_witchSprite->m_dest.y = kWitchY;
    m_witchSprite->DrawFrame(m_frame);
    if (m_frame == kStrike)
    {
        DrawLightning();
        m_flashSprite->m_dest.x = kFlashX;
        m_flashSprite->m_dest.y = kFlashY;
        m_flashSprite->Draw();
    }
}

void CWitch::DrawLightning()
{
    SDL_Surface* screen = CFramework::Get()->m_screen;
    for (const SDL_Rect& target : m_targets)
    {
        for (int i = 0; i < kBoltWidth; ++i)
        {
            // Yellow stripes at even offsets (both edges), red ones between them.
            const Uint8 green = (i % 2 == 0) ? 255 : 0;
            DrawLine(static_cast<float>(kBoltX + i), static_cast<float>(kBoltY),
                     static_cast<float>(target.x + kAppleCentre + i),
                     static_cast<float>(target.y + kAppleCentre), green, screen);
        }
    }
}

void CWitch::DrawLine(float x0, float y0, float x1, float y1, Uint8 green, SDL_Surface* target)
{
    if (target == nullptr || target->format->BytesPerPixel != 4)
    {
        return;
    }
    // Walk along the major axis, from the end with the smaller major coordinate; the
    // other end is left out.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep)
    {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float dx = x1 - x0;
    const float dy = std::fabs(y1 - y0);
    float error = dx / 2.0f;
    const int yStep = y0 < y1 ? 1 : -1;
    int y = static_cast<int>(y0);

    const Uint32 color = SDL_MapRGB(target->format, 255, green, 0);
    auto* pixels = static_cast<Uint32*>(target->pixels);
    const int stride = target->pitch / 4;
    const int end = static_cast<int>(x1);
    for (int x = static_cast<int>(x0); x < end; ++x)
    {
        const int column = steep ? y : x;
        const int row = steep ? x : y;
        if (column >= 0 && column < target->w && row >= 0 && row < target->h)
        {
            pixels[row * stride + column] = color;
        }
        error -= dy;
        if (error < 0.0f)
        {
            y += yStep;
            error += dx;
        }
    }
}

void CWitch::Free()
{
    DeleteSprite(m_witchSprite);
    DeleteSprite(m_flashSprite);
    m_targets.clear();
}
