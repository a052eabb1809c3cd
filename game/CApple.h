// CApple: one falling arithmetic problem, a frame of the spinning apple sheet with the
// problem ("7 + 3", "10 - 7", "4 · 5", "20 : 4") centred on it in white. The apple owns its
// rendered text surface, but copies share it, so no destructor frees it: whoever takes an apple out
// of a list frees the surface first, through EraseApple or ClearApples below.
#pragma once

#include "assets/BakedPictures.h"
#include "learn/Problem.h"

#include <SDL.h>

#include <list>
#include <string>

class CSprite;

class CApple
{
public:
    static constexpr float kFallSpeed = 20.0f;  // pixels per second
    static constexpr float kFrameRate = 20.0f;  // animation frames per second
    static constexpr float kFrameCount = 20.0f; // frames in one turn of the apple
    static constexpr float kBottom = 590.0f;    // leaves play once its top passes this
    // The apple's box, as wide as it is high: its sheet's frame.
    static constexpr int kSize = BakedPictures::kApple5.frameWidth;
    static_assert(BakedPictures::kApple5.frameHeight == kSize, "the apple frame is square");

    // A fully made, active apple of the given kind with its problem rendered and centred. A
    // range other than 10, 20 or 99 becomes 10. Ends the program when the problem cannot
    // be rendered.
    CApple(int range, CSprite* sprite, float x, float y, ProblemKind kind);
    // The same for an addition (true) or a subtraction (false).
    CApple(int range, CSprite* sprite, float x, float y, bool addition);
    // An apple that carries the given problem (Üben chooses it) instead of drawing one.
    CApple(int range, CSprite* sprite, float x, float y, const Problem& problem);

    // Chooses the numbers from the shared random generator; sets m_result, m_problem (in
    // Latin-1, like every text of the game: the multiplication sign is byte B7), m_left and
    // m_right. The draws of each kind are described in MakeProblem.
    void MakeProblem();
    // Sets the numbers, the result and the text of a given problem.
    void SetProblem(const Problem& problem);
    // Centres the text on the apple; 1 when the text cannot be measured, else 0.
    int CenterText();
    // Sinks and turns the apple by one frame time; below the screen it becomes inactive.
    void Fall();
    // Draws the apple frame and its text onto the screen surface.
    void Draw();
    // The problem the apple carries.
    Problem GetProblem() const { return {m_kind, m_left, m_right}; }

    CSprite* m_sprite = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_frame = 0.0f;
    bool m_active = false;
    SDL_Rect m_box{0, 0, 0, 0};
    SDL_Rect m_textRect{0, 0, 0, 0};
    SDL_Surface* m_textSurface = nullptr;
    SDL_Color m_textColor{255, 255, 255, 255};
    std::string m_problem;
    int m_result = -1;
    int m_textOffsetX = 0;
    int m_textOffsetY = 0;
    int m_range = 10;
    // True for an addition only.
    bool m_addition = true;
    // The problem as the player sees it: its kind and its two numbers, left and right of
    // the sign ("12 - 5": PK_MINUS, 12, 5; "20 : 4": PK_DIVIDE, 20, 4).
    ProblemKind m_kind = PK_PLUS;
    int m_left = 0;
    int m_right = 0;
    // Seconds of play since the apple appeared (it grows only while it falls).
    float m_age = 0.0f;

private:
    // Renders and centres the problem's text and makes the apple active; ends the program
    // when the text cannot be rendered.
    void Finish(CSprite* sprite, float x, float y);
};

// Frees the apple's text surface (where it has one) and empties the pointer.
void FreeAppleText(CApple& apple);
// Frees the apple's text and erases it from the list; returns the apple that followed.
std::list<CApple>::iterator EraseApple(std::list<CApple>& apples,
                                       std::list<CApple>::iterator apple);
// Frees every apple's text and empties the list.
void ClearApples(std::list<CApple>& apples);
