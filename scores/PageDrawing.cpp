// PageDrawing: texts and legend marks of the Lernstand page and the overview.
#include "scores/PageDrawing.h"

#include "learn/Learning.h"
#include "media/CMyFont.h"

namespace PageDrawing
{
namespace
{
// The legend's swatches in the pictures, in the order of the states.
constexpr SDL_Rect kLegend[] = {
    {590, 528, 22, 22}, {50, 528, 22, 22}, {232, 528, 22, 22}, {450, 528, 22, 22}};
} // namespace

int Write(SDL_Surface* page, TTF_Font* font, const std::string& text, SDL_Color color, int x, int y,
          const SDL_Rect* box, bool utf8)
{
    // The surface belongs to this function from here on and is freed after the blit.
    SDL_Surface* rendered = utf8 ? CMyFont::RenderBoldUtf8(font, text.c_str())
                                 : CMyFont::RenderBold(font, text.c_str());
    if (rendered == nullptr)
    {
        return 0;
    }
    // The colour multiplies what the surface holds, channel by channel, so only white glyphs come
    // out exactly in `color`.
    SDL_SetSurfaceColorMod(rendered, color.r, color.g, color.b);
    // SDL ignores the width and height of a blit's target, so 0 does. With a box, `x` and `y` are
    // replaced: a mark 12 wide in a box at 590, 22 wide, starts at 595.
    SDL_Rect where{x, y, 0, 0};
    if (box != nullptr)
    {
        where.x = box->x + (box->w - rendered->w) / 2;
        where.y = box->y + (box->h - rendered->h) / 2;
    }
    // Read before the surface is freed.
    const int width = rendered->w;
    SDL_UpperBlit(rendered, nullptr, page, &where);
    SDL_FreeSurface(rendered);
    return width;
}

void WriteRightAligned(SDL_Surface* page, TTF_Font* font, const std::string& text, SDL_Point corner)
{
    SDL_Surface* rendered = CMyFont::RenderBold(font, text.c_str());
    if (rendered == nullptr)
    {
        return;
    }
    SDL_SetSurfaceColorMod(rendered, kLightText.r, kLightText.g, kLightText.b);
    // The width is known only after rendering: a text 120 wide ending at 700 starts at 580.
    SDL_Rect where{corner.x - rendered->w, corner.y, 0, 0};
    SDL_UpperBlit(rendered, nullptr, page, &where);
    SDL_FreeSurface(rendered);
}

void DrawLegendMarks(SDL_Surface* page)
{
    // Starts after the state not met, whose mark is empty.
    for (int mastery = Learning::MASTERY_QUICK; mastery <= Learning::MASTERY_PRACTISE; ++mastery)
    {
        Write(page, CMyFont::Get()->m_largeFont, kMarks[mastery], kDarkText, 0, 0,
              &kLegend[mastery], true);
    }
}
} // namespace PageDrawing
