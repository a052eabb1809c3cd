// PageDrawing: what the Lernstand page and the overview draw alike, as pure functions on a
// page's surface: the colours of the learning states (Learning::EMastery) with the mark each
// carries, so that the pages read the same to a child or parent who does not tell red from
// green, the legend's marks, and texts written at a place, centred in a box or ending at a
// right edge.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace PageDrawing
{
// The colours of the learning states, in the order of Learning::EMastery (not met, quick,
// slow, practise), as the pictures' legends show them.
inline constexpr SDL_Color kFill[] = {
    {0x6b, 0x73, 0x90, 255}, // not met
    {0x5c, 0xc1, 0x5a, 255}, // quick
    {0xf2, 0xc2, 0x30, 255}, // slow
    {0xe8, 0x74, 0x5a, 255}, // practise
};
inline constexpr SDL_Color kDarkText{0x1d, 0x27, 0x44, 255};
inline constexpr SDL_Color kLightText{0xe6, 0xe9, 0xf2, 255};
// Each state's mark (UTF-8): none for a problem not met, a full circle for a known one, a
// half circle for one answered but not yet quickly enough, "!" for one to practise.
inline constexpr const char* kMarks[] = {"", "\xe2\x97\x8f", "\xe2\x97\x90", "!"};

// Renders a text (Latin-1, or UTF-8 when `utf8`) in a colour and blits it with its top left
// at `x`, `y`, or centred in `box` when one is given. Returns the rendered width (0 when the
// text could not be rendered).
int Write(SDL_Surface* page, TTF_Font* font, const std::string& text, SDL_Color color, int x, int y,
          const SDL_Rect* box = nullptr, bool utf8 = false);
// Renders a Latin-1 text in the light colour and blits it with its top right at `corner`.
void WriteRightAligned(SDL_Surface* page, TTF_Font* font, const std::string& text,
                       SDL_Point corner);
// The marks on the legend's swatches of the known, slow and to-practise states, which both
// pictures put in the same places.
void DrawLegendMarks(SDL_Surface* page);
} // namespace PageDrawing
