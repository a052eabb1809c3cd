// The framework: the start button's window rectangle on several desktops, the error report,
// the cursors' failure paths and a shutdown that can run twice.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "app/ShowError.h"
#include "app/StartButton.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
// One desktop size and the window rectangle the start button must have on it. The expected numbers
// are written out by hand, so the test does not repeat the arithmetic it checks.
struct ButtonCase
{
    int desktopWidth;
    int desktopHeight;
    SDL_Rect expected;
};

class StartButtonTest : public ::testing::TestWithParam<ButtonCase>
{
};

// Runs once for each ButtonCase below. The four sides are compared separately, so a failure shows
// which one is off.
TEST_P(StartButtonTest, MatchesTheButtonWhereThePictureIsPlaced)
{
    const ButtonCase& c = GetParam();
    const SDL_Rect r = ComputeStartButtonRect(c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
}

// The expected values fit a 4:3 picture centred on the desktop. On 1280 by 1024 the picture is
// 1280 by 960 with a bar of 32 above it, and the button starts 0.87 of the way down: 32 + 835.2,
// cut to 867. Heights go up instead: 0.08 of 960 is 76.8 and gives 77.
INSTANTIATE_TEST_SUITE_P(
    Desktops, StartButtonTest,
    ::testing::Values(
        // Wide desktops: the single-precision arithmetic, to the bit (960 by 540 gives
        // x 623, not 624, because W is 719.99994 in single precision).
        ButtonCase{800, 600, {560, 522, 160, 48}}, ButtonCase{640, 480, {448, 417, 128, 39}},
        ButtonCase{960, 540, {623, 469, 144, 44}}, ButtonCase{1920, 1080, {1247, 939, 288, 87}},
        // Narrow desktops are letterboxed: bars at the top and bottom.
        ButtonCase{1280, 1024, {896, 867, 256, 77}}, ButtonCase{720, 576, {504, 487, 144, 44}},
        // No desktop size: no area at all.
        ButtonCase{0, 0, {0, 0, 0, 0}}));

// The right and lower borders are at 560 + 160 = 720 and 522 + 48 = 570. Both belong to the
// outside, just as 560 and 522 do, so 719 and 569 are the last positions that count.
TEST(StartButtonInside, BordersAreOutsideAndOnePixelInIsInside)
{
    const SDL_Rect button{560, 522, 160, 48};
    struct
    {
        int x, y;
        bool inside;
    } cases[] = {
        {560, 540, false}, {561, 540, true},  {719, 540, true},
        {720, 540, false}, {600, 522, false}, {600, 523, true},
        {600, 569, true},  {600, 570, false}, {0, 0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsInsideStartButton(button, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // With all borders outside, an empty rectangle contains no point, not even its own corner.
    // Without a desktop size no click can therefore hit the button.
    const SDL_Rect none{0, 0, 0, 0};
    EXPECT_FALSE(IsInsideStartButton(none, 0, 0));
}

TEST(ShowErrorTest, WritesMessageAndDetailAsOneReport)
{
    ::testing::internal::CaptureStderr();
    ShowError("Konnte Schriftart nicht laden!", "Couldn't open font", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Konnte Schriftart nicht laden!\nFehler: Couldn't open font\n");
}

TEST(ShowErrorTest, CutsLongReportsTo1023Bytes)
{
    // The message alone is longer than the limit, so nothing of the detail remains. The line break
    // on the stream is added after the cut, which makes 1024 bytes there.
    const std::string longMessage(2000, 'x');
    const std::string text = FormatErrorText(longMessage.c_str(), "detail");
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text, std::string(1023, 'x'));
    ::testing::internal::CaptureStderr();
    ShowError(longMessage.c_str(), "detail", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), text + "\n");
}

TEST(ShowErrorTest, ABoxThatCannotBeShownLeavesTheDetailOnTheStream)
{
    // No display here: the box fails and sets SDL's error text, which is the detail.
    ASSERT_EQ(SDL_getenv("DISPLAY"), nullptr) << "the box must fail for this test";
    SDL_SetError("Audio target 'x' not available");
    ::testing::internal::CaptureStderr();
    // SDL_GetError hands over a pointer to SDL's own buffer, not a copy. The failing box writes
    // its own error there, so the report has to be taken from the detail before the box is tried.
    ShowError("Konnte SDL_mixer nicht starten!", SDL_GetError(), false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Konnte SDL_mixer nicht starten!\nFehler: Audio target 'x' not available\n");
}

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override { StartHeadlessFramework(); }
};

TEST_F(CursorTest, MissingBitmapsAreReportedHandFirstAndFailInit)
{
    // The bitmaps are looked up relative to the working directory, so an empty folder is enough to
    // make both loads fail.
    TempDir empty;
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(empty.Path());
    ::testing::internal::CaptureStderr();
    const int result = CFramework::Get()->InitCursors();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Goes back before the first check: the folder is deleted at the end of the test, and later
    // tests load their files relative to the old directory.
    std::filesystem::current_path(here);

    EXPECT_EQ(result, 3);
    const auto hand =
        err.find("Mouse Zeiger Bitmap \"Hand\" konnte nicht geladen werden!\nFehler: ");
    const auto arrow =
        err.find("Mouse Zeiger Bitmap \"Pfeil\" konnte nicht geladen werden!\nFehler: ");
    // Both texts must be found before their places are compared. npos is the largest value, so a
    // missing arrow report would otherwise pass as coming after the hand.
    ASSERT_NE(hand, std::string::npos) << err;
    ASSERT_NE(arrow, std::string::npos) << err;
    EXPECT_LT(hand, arrow);
}

TEST_F(CursorTest, CursorsThatCannotBeMadeAreReportedForBoth)
{
    // The dummy video driver loads the bitmaps but cannot make colour cursors.
    ::testing::internal::CaptureStderr();
    const int result = CFramework::Get()->InitCursors();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A code of its own, different from the 3 for bitmaps that could not be loaded.
    EXPECT_EQ(result, 4);
    EXPECT_NE(err.find("Mouse Zeiger \"Hand\" konnte nicht erstellt werden!\nFehler: "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Mouse Zeiger \"Pfeil\" konnte nicht erstellt werden!\nFehler: "),
              std::string::npos)
        << err;
    // The bitmaps were loaded and keyed; Quit frees them.
    EXPECT_NE(CFramework::Get()->m_handCursorImage, nullptr);
    EXPECT_NE(CFramework::Get()->m_arrowCursorImage, nullptr);
}

TEST_F(CursorTest, QuitTwiceReleasesOnceAndDoesNoHarm)
{
    // The statement runs in a child process, so the framework shared by the other tests stays up.
    // Exit code 0 needs both a cleared window pointer and no SDL subsystem left running; otherwise
    // it is 2.
    EXPECT_EXIT(
        {
            CFramework::Get()->Quit();
            CFramework::Get()->Quit();
            std::exit(CFramework::Get()->m_window == nullptr && SDL_WasInit(0) == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FrameworkDeathTest, SdlThatCannotStartReportsWithoutParentAndFails)
{
    // The changed environment variable and the SDL shutdown stay in the child process. SDL_Quit
    // and Del come first so that Init begins from nothing and has to pick the video driver again.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            SDL_Quit();
            CFramework::Del();
            const bool ok = CFramework::Get()->Init();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(1), "SDL konnte nicht initialisiert werden!\nFehler: ");
}
} // namespace
