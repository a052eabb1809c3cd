// CSprite: one Windows BMP picture loaded into a surface, the surface it is drawn onto, a
// destination rectangle and, for a sprite sheet, the geometry of its equally sized frames
// (numbered row by row from the top left). Owners set m_dest's x and y before every draw,
// because one sheet is shared by many objects. The loaded picture is prepared for fast
// drawing onto its target (see CSprite.cpp); what is drawn stays the same to the pixel.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

class CSprite
{
public:
    CSprite() = default;
    // Frees the sprite's own copies of its frames; m_surface belongs to the owner.
    ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Loads the whole bitmap; m_dest becomes (0, 0, width, height). A bitmap that cannot be
    // loaded ends the program with "Fehler beim Laden der Bitmap: <file>".
    void Load(const std::string& fileName);
    // Loads a sheet of frames of the given size (a frame count of 0: one picture drawn whole).
    void LoadSheet(const std::string& fileName, int frameCount, int frameWidth, int frameHeight);
    // Makes pure magenta (255, 0, 255) transparent.
    void SetColorKey();
    // Draws the picture translucent: blending on, with the given alpha modulation.
    void SetTranslucent(Uint8 alpha);

    // Draws the whole bitmap at m_dest.
    void Draw();
    // Draws frame number `frame` (truncated toward zero) at m_dest.
    void DrawFrame(float frame);
    // True when Draw copies an opaque picture over every pixel of the target (no colour
    // key, no blending, the whole target inside the picture at m_dest).
    bool CoversTarget() const;

    SDL_Surface* m_target = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Rect m_dest{0, 0, 0, 0};
    SDL_Rect m_src{0, 0, 0, 0};
    int m_frameCount = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_framesPerRow = 0;

    // A keyed sheet's frames, each cut into a surface of its own and run-length encoded:
    // SDL draws a whole encoded surface by skipping its transparent runs, but a frame cut
    // out of an encoded sheet by walking every run before it. They were cut from
    // m_framesOf: once an owner puts another surface into m_surface, frames are drawn
    // from that surface again.
    std::vector<SDL_Surface*> m_frames;
    const SDL_Surface* m_framesOf = nullptr;

    // Translucent sprites are blended eight pixels at a time where the processor has AVX2
    // (else four at a time); the same pixels either way.
    static bool s_wideBlend;

private:
    void CutFrames();
    void FreeFrames();
};

// Reports a bitmap that cannot be used ("Fehler beim Laden der Bitmap: <file>" with the
// detail, in a box and on the error stream) and ends the program.
[[noreturn]] void FailLoadingBitmap(const std::string& fileName, const char* detail);
// Releases a sprite its owner allocated: its bitmap, then the record; empties the pointer.
void DeleteSprite(CSprite*& sprite);
// Frees a surface its owner holds and empties the pointer; an empty pointer is skipped.
void FreeSurface(SDL_Surface*& surface);
