// The game's sprites in one table: where each is kept in the game record, its file, how
// it is loaded (whole or as a sheet of frames), its colour key and its translucency.
// Loading and the tests both read it; files, frame sizes, frame counts and colour keys
// are the art manifest's (assets/BakedPictures.h, generated from it).
#pragma once

#include "assets/BakedPictures.h"
#include "game/CGame.h"

#include <array>

struct SpriteAsset
{
    CSprite* CGame::*m_field; // where the record keeps the sprite
    const char* m_file;       // relative to the working directory
    bool m_sheet;             // loaded with LoadSheet (else Load)
    int m_frameWidth;
    int m_frameHeight;
    int m_frameCount; // 0: a picture always drawn whole
    bool m_keyed;     // magenta is transparent
    int m_alpha;      // alpha modulation with blending, or 0 for an opaque picture
    int m_horseSide;  // a horse of this side is made from the sheet (0: none)
};

// In the order they are loaded.
extern const std::array<SpriteAsset, 11> kSpriteAssets;
