// Checks of the baked pictures in ImgData/: sizes, 24-bit format and clean magenta keys for
// every bitmap, and the places where the game's code relies on the drawing (dark boxes under
// white text, the Start button's click area, hot spots, the wand's tip, the horses' backs).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Rgb
{
    Uint8 r, g, b;
};

bool IsKey(Rgb c)
{
    return c.r == 255 && c.g == 0 && c.b == 255;
}
bool IsNearMagenta(Rgb c)
{
    return c.r >= 200 && c.g <= 80 && c.b >= 200 && !IsKey(c);
}
double Luma(Rgb c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// A loaded BMP with pixel access; frames are numbered row by row from the top left.
class Bitmap
{
public:
    explicit Bitmap(const std::string& name)
        : m_surface(SDL_LoadBMP(("ImgData/" + name).c_str()), SDL_FreeSurface)
    {
    }
    bool Loaded() const { return m_surface != nullptr; }
    SDL_Surface* Surface() const { return m_surface.get(); }
    int W() const { return m_surface->w; }
    int H() const { return m_surface->h; }
    Rgb At(int x, int y) const
    {
        Uint32 pixel = 0;
        const auto* p = static_cast<const Uint8*>(m_surface->pixels) + y * m_surface->pitch +
                        x * m_surface->format->BytesPerPixel;
        std::memcpy(&pixel, p, m_surface->format->BytesPerPixel);
        Rgb c{};
        SDL_GetRGB(pixel, m_surface->format, &c.r, &c.g, &c.b);
        return c;
    }
    // A pixel of frame `frame` of a sheet of fw x fh frames.
    Rgb FrameAt(int frame, int fw, int fh, int x, int y) const
    {
        const int perRow = W() / fw;
        return At((frame % perRow) * fw + x, (frame / perRow) * fh + y);
    }

private:
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> m_surface;
};

struct AssetCase
{
    const char* file;
    int frameWidth;
    int frameHeight;
    int frames;
    bool keyed;
};

const AssetCase kAssets[] = {
    {"baum.bmp", 800, 600, 1, false},      {"startpage.bmp", 800, 600, 1, false},
    {"gameover2.bmp", 800, 600, 1, false}, {"highscore.bmp", 230, 70, 1, false},
    {"apple5.bmp", 64, 64, 20, true},      {"bonus3.bmp", 64, 64, 6, true},
    {"pferdleft.bmp", 270, 211, 4, true},  {"pferdright.bmp", 270, 211, 4, true},
    {"lives.bmp", 128, 40, 4, true},       {"showscore.bmp", 99, 33, 1, true},
    {"witchey.bmp", 204, 320, 3, true},    {"flashbgr.bmp", 32, 32, 1, true},
    {"helpscreen.bmp", 600, 525, 1, true}, {"helpscreen_back.bmp", 600, 525, 1, true},
    {"cur_std.bmp", 32, 32, 1, true},      {"cur_hand.bmp", 32, 32, 1, true},
    {"lernstand.bmp", 800, 600, 1, false}, {"uebersicht.bmp", 800, 600, 1, false},
};

class AssetImages : public ::testing::TestWithParam<AssetCase>
{
};

TEST_P(AssetImages, HasItsSizeFormatAndCleanKey)
{
    const AssetCase& a = GetParam();
    Bitmap bmp(a.file);
    ASSERT_TRUE(bmp.Loaded()) << a.file << ": " << SDL_GetError();
    EXPECT_EQ(bmp.Surface()->format->BitsPerPixel, 24) << a.file;
    if (a.frames == 1)
    {
        EXPECT_EQ(bmp.W(), a.frameWidth) << a.file;
        EXPECT_EQ(bmp.H(), a.frameHeight) << a.file;
    }
    ASSERT_EQ(bmp.W() % a.frameWidth, 0) << a.file;
    ASSERT_EQ(bmp.H() % a.frameHeight, 0) << a.file;
    ASSERT_GE((bmp.W() / a.frameWidth) * (bmp.H() / a.frameHeight), a.frames) << a.file;

    for (int f = 0; f < a.frames; ++f)
    {
        int keyPixels = 0, nearMagenta = 0;
        for (int y = 0; y < a.frameHeight; ++y)
            for (int x = 0; x < a.frameWidth; ++x)
            {
                const Rgb c = bmp.FrameAt(f, a.frameWidth, a.frameHeight, x, y);
                keyPixels += IsKey(c);
                nearMagenta += IsNearMagenta(c);
            }
        const int all = a.frameWidth * a.frameHeight;
        if (a.keyed)
        {
            EXPECT_GT(keyPixels, 0) << a.file << " frame " << f << " has no transparent pixel";
            EXPECT_LT(keyPixels, all) << a.file << " frame " << f << " is empty";
            EXPECT_EQ(nearMagenta, 0) << a.file << " frame " << f << " has a magenta fringe";
        }
        else
            EXPECT_EQ(keyPixels, 0) << a.file << " would turn transparent where it is magenta";
    }
}

INSTANTIATE_TEST_SUITE_P(All, AssetImages, ::testing::ValuesIn(kAssets),
                         [](const ::testing::TestParamInfo<AssetCase>& info)
                         {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

struct Box
{
    int x, y, w, h;
};

// Mean luminance of the opaque pixels of a box and the share of key pixels in it.
void Measure(const Bitmap& bmp, int frame, int fw, int fh, Box box, double& meanLuma,
             double& keyShare)
{
    double sum = 0;
    int opaque = 0, keyed = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
        {
            const Rgb c = bmp.FrameAt(frame, fw, fh, x, y);
            if (IsKey(c))
                ++keyed;
            else
            {
                sum += Luma(c);
                ++opaque;
            }
        }
    meanLuma = opaque ? sum / opaque : 255.0;
    keyShare = double(keyed) / (box.w * box.h);
}

struct TextBoxCase
{
    const char* file;
    Box box; // where the game draws white text, in the picture's own coordinates
};

// White 12- and 18-point text must read: the boxes under it are opaque and dark.
TEST(AssetImagesText, BoxesUnderWhiteTextAreDark)
{
    const TextBoxCase cases[] = {
        {"showscore.bmp", {9, 7, 80, 15}},       {"highscore.bmp", {19, 7, 200, 15}},
        {"highscore.bmp", {19, 27, 200, 15}},    {"highscore.bmp", {19, 47, 200, 15}},
        {"startpage.bmp", {520, 270, 245, 24}},  // the name field
        {"startpage.bmp", {511, 393, 230, 70}},  // under the highscore panel
        {"gameover2.bmp", {346, 460, 80, 15}},   // the final score
        {"lernstand.bmp", {248, 32, 300, 22}},   // the name
        {"lernstand.bmp", {50, 70, 700, 24}},    // the summary line
        {"lernstand.bmp", {50, 106, 700, 400}},  // the cells and the list's caption
        {"uebersicht.bmp", {520, 38, 230, 16}},  // the count of names and pages
        {"uebersicht.bmp", {46, 106, 708, 400}}, // the rows of names
    };
    for (const auto& c : cases)
    {
        Bitmap bmp(c.file);
        ASSERT_TRUE(bmp.Loaded()) << c.file;
        double luma = 0, keyShare = 0;
        Measure(bmp, 0, bmp.W(), bmp.H(), c.box, luma, keyShare);
        EXPECT_EQ(keyShare, 0.0) << c.file << " box at " << c.box.x << "," << c.box.y;
        EXPECT_LT(luma, 80.0) << c.file << " box at " << c.box.x << "," << c.box.y;
    }
}

TEST(AssetImagesText, AppleMiddleStaysDarkOnEveryFrame)
{
    Bitmap bmp("apple5.bmp");
    ASSERT_TRUE(bmp.Loaded());
    const Box textBox{4, 25, 56, 14}; // "198 - 99" centred in the 64x64 frame
    for (int f = 0; f < 20; ++f)
    {
        double luma = 0, keyShare = 0;
        Measure(bmp, f, 64, 64, textBox, luma, keyShare);
        EXPECT_LT(keyShare, 0.03) << "frame " << f;
        EXPECT_LT(luma, 105.0) << "frame " << f;
        int bright = 0;
        for (int y = textBox.y; y < textBox.y + textBox.h; ++y)
            for (int x = textBox.x; x < textBox.x + textBox.w; ++x)
                bright += Luma(bmp.FrameAt(f, 64, 64, x, y)) > 160 &&
                          !IsKey(bmp.FrameAt(f, 64, 64, x, y));
        EXPECT_EQ(bright, 0) << "frame " << f << " has a highlight under the text";
    }
}

int ChangedPixels(const Bitmap& bmp, int a, int b, int fw, int fh)
{
    int changed = 0;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
        {
            const Rgb p = bmp.FrameAt(a, fw, fh, x, y), q = bmp.FrameAt(b, fw, fh, x, y);
            changed += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return changed;
}

// The apple moves on every step, and the step from the last frame back to the first is no
// bigger a jump than the others.
TEST(AssetImagesAnimation, AppleCycleIsSmoothAndClosed)
{
    Bitmap bmp("apple5.bmp");
    ASSERT_TRUE(bmp.Loaded());
    int largest = 0;
    for (int f = 0; f + 1 < 20; ++f)
    {
        const int step = ChangedPixels(bmp, f, f + 1, 64, 64);
        EXPECT_GT(step, 0) << "frames " << f << " and " << f + 1 << " are the same";
        largest = std::max(largest, step);
    }
    EXPECT_LE(ChangedPixels(bmp, 19, 0, 64, 64), largest * 5 / 4);
}

TEST(AssetImagesAnimation, BonusFramesAreAllDifferent)
{
    Bitmap bmp("bonus3.bmp");
    ASSERT_TRUE(bmp.Loaded());
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_GT(ChangedPixels(bmp, a, b, 64, 64), 100) << "frames " << a << " and " << b;
}

// Red heart pixels: fewer with every hit, none after the third.
TEST(AssetImagesAnimation, LivesLoseAHeartPerHit)
{
    Bitmap bmp("lives.bmp");
    ASSERT_TRUE(bmp.Loaded());
    std::vector<int> red;
    for (int f = 0; f < 4; ++f)
    {
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 128; ++x)
            {
                const Rgb c = bmp.FrameAt(f, 128, 40, x, y);
                count += c.r > 170 && c.g < 110 && c.b < 120;
            }
        red.push_back(count);
    }
    EXPECT_GT(red[0], 600);
    EXPECT_LT(red[1], red[0] * 3 / 4);
    EXPECT_LT(red[2], red[1] * 2 / 3);
    EXPECT_EQ(red[3], 0);
}

TEST(AssetImagesGeometry, RightHorseIsTheExactMirrorOfTheLeft)
{
    Bitmap left("pferdleft.bmp"), right("pferdright.bmp");
    ASSERT_TRUE(left.Loaded() && right.Loaded());
    for (int f = 0; f < 4; ++f)
    {
        int different = 0;
        for (int y = 0; y < 211; ++y)
            for (int x = 0; x < 270; ++x)
            {
                const Rgb a = left.FrameAt(f, 270, 211, x, y),
                          b = right.FrameAt(f, 270, 211, 269 - x, y);
                different += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(different, 0) << "frame " << f;
    }
}

// Apples are caught on line y 65 over x 0..200: nothing of the standing horse sticks up
// through that line there, and its back lies just below it.
TEST(AssetImagesGeometry, HorseBackLiesJustUnderTheCatchLine)
{
    Bitmap bmp("pferdleft.bmp");
    ASSERT_TRUE(bmp.Loaded());
    for (int f = 0; f < 3; ++f)
    {
        for (int x = 0; x < 160; ++x)
            for (int y = 0; y <= 65; ++y)
                ASSERT_TRUE(IsKey(bmp.FrameAt(f, 270, 211, x, y)))
                    << "frame " << f << " at " << x << "," << y;
        for (int x = 70; x <= 150; x += 10)
        {
            int top = 0;
            while (top < 211 && IsKey(bmp.FrameAt(f, 270, 211, x, top)))
                ++top;
            EXPECT_LE(top, 82) << "frame " << f << ": the back at x " << x << " is too low";
        }
    }
}

TEST(AssetImagesGeometry, WandTipIsWhereTheLightningStarts)
{
    Bitmap bmp("witchey.bmp");
    ASSERT_TRUE(bmp.Loaded());
    EXPECT_FALSE(IsKey(bmp.FrameAt(2, 204, 320, 64, 46)));
    EXPECT_FALSE(IsKey(bmp.FrameAt(2, 204, 320, 66, 46)));
    // Resting and blinking, the wand is down: the place of the tip is empty.
    EXPECT_TRUE(IsKey(bmp.FrameAt(0, 204, 320, 64, 46)));
    EXPECT_TRUE(IsKey(bmp.FrameAt(1, 204, 320, 64, 46)));
}

// Blinking changes only the eyes: frames 0 and 1 are the same outside the faces' band.
TEST(AssetImagesGeometry, WitchBlinksWithoutMoving)
{
    Bitmap bmp("witchey.bmp");
    ASSERT_TRUE(bmp.Loaded());
    int inFaces = 0, elsewhere = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 204; ++x)
        {
            const Rgb a = bmp.FrameAt(0, 204, 320, x, y), b = bmp.FrameAt(1, 204, 320, x, y);
            const bool differs = a.r != b.r || a.g != b.g || a.b != b.b;
            (y >= 100 && y < 175 ? inFaces : elsewhere) += differs;
        }
    EXPECT_GT(inFaces, 20);
    EXPECT_EQ(elsewhere, 0);
}

struct HotSpotCase
{
    const char* file;
    int x, y;
};

// The hot spot is the topmost opaque pixel, and for the arrow also the leftmost one.
TEST(AssetImagesGeometry, CursorHotSpotsAreTheTips)
{
    const HotSpotCase cases[] = {{"cur_std.bmp", 9, 6}, {"cur_hand.bmp", 24, 3}};
    for (const auto& c : cases)
    {
        Bitmap bmp(c.file);
        ASSERT_TRUE(bmp.Loaded()) << c.file;
        EXPECT_FALSE(IsKey(bmp.At(c.x, c.y))) << c.file;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                if (!IsKey(bmp.At(x, y)))
                {
                    EXPECT_GE(y, c.y)
                        << c.file << " has an opaque pixel above the tip at " << x << "," << y;
                }
            }
    }
    Bitmap arrow("cur_std.bmp");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_TRUE(IsKey(arrow.At(x, y)))
                << "arrow pixel left of the tip at " << x << "," << y;
}

TEST(AssetImagesGeometry, FlashIsBrightInTheMiddle)
{
    Bitmap bmp("flashbgr.bmp");
    ASSERT_TRUE(bmp.Loaded());
    EXPECT_GT(Luma(bmp.At(16, 16)), 230.0);
    EXPECT_TRUE(IsKey(bmp.At(0, 0)));
}

// The Start button's outline is exactly the click area x 560..720, y 522..570.
TEST(AssetImagesGeometry, StartButtonFillsTheClickArea)
{
    Bitmap bmp("startpage.bmp");
    ASSERT_TRUE(bmp.Loaded());
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 505; y < 586; ++y) // inside the dark board, away from the meadow
        for (int x = 530; x < 760; ++x)
        {
            const Rgb c = bmp.At(x, y);
            if (c.g > c.r + 20 && c.g > c.b + 20) // the green button
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_EQ(left, 560);
    EXPECT_EQ(right, 719);
    EXPECT_EQ(top, 522);
    EXPECT_EQ(bottom, 569);
}

// The help page leaves the place of the highscore panel (screen 403,417) transparent.
TEST(AssetImagesGeometry, HelpPageLeavesThePanelAreaFree)
{
    Bitmap bmp("helpscreen.bmp");
    ASSERT_TRUE(bmp.Loaded());
    int opaque = 0;
    for (int y = 387; y < 457; ++y)
        for (int x = 303; x < 533; ++x)
            opaque += !IsKey(bmp.At(x, y));
    EXPECT_EQ(opaque, 0);
}
} // namespace
