// The start button's hot area in window pixels, for the picture as the renderer places it.
#include "app/StartButton.h"

namespace
{
constexpr double kLeft = 0.7;
constexpr double kRight = 0.9;
constexpr double kTop = 0.87;
constexpr double kBottom = 0.95;

int Truncate(double value)
{
    return static_cast<int>(value);
}
} // namespace

SDL_Rect ComputeStartButtonRect(int desktopWidth, int desktopHeight)
{
    SDL_Rect button{0, 0, 0, 0};
    if (desktopWidth <= 0 || desktopHeight <= 0)
    {
        return button;
    }
    const float height = static_cast<float>(desktopHeight);
    const double width = desktopWidth;

    if (width * 3.0 >= static_cast<double>(height) * 4.0)
    {
        // Bars left and right. Single-precision steps as the game has always done them:
        // the picture's width W and its left margin X0.
        const float scale = static_cast<float>(600.0 / static_cast<double>(height));
        const float pictureWidth = static_cast<float>(800.0 / static_cast<double>(scale));
        const int left = Truncate((width - static_cast<double>(pictureWidth)) * 0.5);
        button.y = Truncate(static_cast<double>(height) * kTop);
        button.x = Truncate(left + static_cast<double>(pictureWidth) * kLeft);
        button.h = Truncate(static_cast<double>(static_cast<float>(height * kBottom)) - button.y);
        button.w = Truncate(static_cast<double>(static_cast<float>(left + pictureWidth * kRight)) -
                            button.x);
        return button;
    }

    // Narrower than 4:3: the renderer fits the width and puts bars at the top and bottom
    // (the picture is floor(600 * scale) pixels high, centred). The button's corners are
    // the picture's pixels (560, 522) and (720, 570), scaled.
    const double scale = width / 800.0;
    const int pictureHeight =
        Truncate(SDL_floor(600.0 * static_cast<double>(static_cast<float>(scale))));
    const int top = (desktopHeight - pictureHeight) / 2;
    button.x = Truncate(800.0 * kLeft * scale);
    button.y = Truncate(top + 600.0 * kTop * scale);
    button.w = Truncate(800.0 * kRight * scale) - button.x;
    button.h = Truncate(top + 600.0 * kBottom * scale) - button.y;
    return button;
}

bool IsInsideStartButton(const SDL_Rect& button, int x, int y)
{
    return x > button.x && x < button.x + button.w && y > button.y && y < button.y + button.h;
}
