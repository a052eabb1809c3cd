// The overview page and the report, through the game's own keys, mouse events and frames on
// a real SQLite file: F4 lists every name with a record (not one with only a highscore), the
// most recently practised first, each kind's green, yellow and red problems as a bar; the
// arrow and page keys move the choice and turn the pages of 45 names; Return, F3 and a click
// open the chosen name's Lernstand, which goes back to the overview, while the start page's
// F3 keeps going back to the start page; F6 saves the Lernstand page's or the overview's
// report into the folder the test gives and tells on the page where it went or what failed.
#include "GameFixture.h"

#include "DatabaseTestSupport.h"
#include "ReportTestSupport.h"

#include "app/CFramework.h"
#include "scores/CDBConnection.h"
#include "scores/LernstandText.h"
#include "scores/ReportFolder.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// 2026-12-18 at noon UTC, and a day: the same days in every time zone within 11 hours.
constexpr std::uint32_t kDay = 1797595200u;
constexpr std::uint32_t kDayLength = 86400u;

// The colours the page draws (0xRRGGBB): the states' bars, the board, the highlight.
constexpr Uint32 kGreen = 0x5cc15a;
constexpr Uint32 kYellow = 0xf2c230;
constexpr Uint32 kRed = 0xe8745a;
constexpr Uint32 kBoard = 0x0f1630;
constexpr Uint32 kGold = 0xf2c230;

// The overview's rows on the screen: the first one's top, their height and left edge, and the
// first column of each kind's bar.
constexpr int kRowTop = 106;
constexpr int kRowHeight = 20;
constexpr int kRowLeft = 46;
constexpr int kKindLeft[] = {300, 412, 524, 636};

int RowMiddle(int row)
{
    return kRowTop + row * kRowHeight + kRowHeight / 2;
}

class OverviewPageTest : public GameFixture
{
protected:
    // Mia practised on the day (sums of every colour, one product), Jörg (stored as Joerg) a
    // day before (a difference), Ole two days before (a quotient); Lena only has a highscore.
    void StoreThreeChildren()
    {
        CDBConnection* db = CDBConnection::Get();
        s_calendarSeconds = kDay - 2 * kDayLength;
        ASSERT_TRUE(db->StorePractice("Ole", {Practised(PK_DIVIDE, 56, 8, "m")}));
        s_calendarSeconds = kDay - kDayLength;
        ASSERT_TRUE(db->StorePractice("J\xc3\xb6rg", {Practised(PK_MINUS, 12, 5, "s")}));
        s_calendarSeconds = kDay;
        ASSERT_TRUE(
            db->StorePractice("Mia", {Practised(PK_PLUS, 3, 4, "q"), Practised(PK_PLUS, 5, 5, "q"),
                                      Practised(PK_PLUS, 2, 2, "s"), Practised(PK_PLUS, 7, 8, "m"),
                                      Practised(PK_TIMES, 7, 8, "q")}));
        ASSERT_TRUE(db->InsertScore("Lena", 900));
    }

    // Draws one frame as the main loop does, without its input.
    void Frame() { m_game.DrawFrame(); }

    // A mouse event at a point of the 800 x 600 screen, sent as the window reports it: SDL's
    // renderer turns it back into the screen's point.
    void Mouse(Uint32 type, int x, int y)
    {
        SDL_Renderer* renderer = CFramework::Get()->m_renderer;
        int windowX = 0;
        int windowY = 0;
        SDL_RenderLogicalToWindow(renderer, static_cast<float>(x) + 0.5f,
                                  static_cast<float>(y) + 0.5f, &windowX, &windowY);
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(CFramework::Get()->m_window);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = windowX;
        event.button.y = windowY;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = event.button.x;
            event.motion.y = event.button.y;
        }
        Handle(event);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const OverviewRow& row : m_game.m_overviewRows)
        {
            names.push_back(row.m_name);
        }
        return names;
    }

    std::string Saved(const std::string& folder, const std::string& file) const
    {
        return ReportFolder::SavedText(
            folder + std::string(1, std::filesystem::path::preferred_separator) + file);
    }
};

TEST(LernstandText, DayOfCalendarSeconds)
{
    const std::tuple<long long, std::string> cases[] = {
        {kDay, "18.12.2026"}, {kDay - 15 * kDayLength, "03.12.2026"}, {0, ""}, {-86400, ""}};
    for (const auto& [seconds, day] : cases)
    {
        EXPECT_EQ(LernstandText::Day(seconds), day) << seconds;
    }
}

TEST_F(OverviewPageTest, ListsEachNameWithARecordMostRecentFirstWithItsBars)
{
    StoreThreeChildren();
    Press(SDL_SCANCODE_F4);
    ASSERT_EQ(m_game.m_state, GS_OVERVIEW);
    EXPECT_STREQ(m_game.ScreenName(), "uebersicht");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Mia", "Joerg", "Ole"}));
    const std::string days[] = {"18.12.2026", "17.12.2026", "16.12.2026"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(LernstandText::Day(m_game.m_overviewRows[i].m_seen), days[i]);
    }
    Frame();
    // Mia's sums: two green, one yellow, one red (16, 7 and 7 of the bar's 30 pixels); her
    // product all green; no differences.
    const std::pair<int, Uint32> sums[] = {{0, kGreen},   {15, kGreen}, {16, kYellow},
                                           {22, kYellow}, {23, kRed},   {29, kRed}};
    for (const auto& [x, colour] : sums)
    {
        EXPECT_EQ(ScreenPixel(kKindLeft[PK_PLUS] + x, RowMiddle(0)), colour) << x;
    }
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_TIMES] + 28, RowMiddle(0)), kGreen);
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_MINUS] + 20, RowMiddle(0)), kBoard);
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_MINUS] + 15, RowMiddle(1)), kYellow);
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_DIVIDE] + 15, RowMiddle(2)), kRed);
    // The first row is highlighted, the others are not; nothing below the last.
    EXPECT_EQ(ScreenPixel(kRowLeft, RowMiddle(0)), kGold);
    EXPECT_NE(ScreenPixel(kRowLeft, RowMiddle(1)), kGold);
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_PLUS] + 5, RowMiddle(3)), kBoard);
}

TEST_F(OverviewPageTest, ArrowAndPageKeysMoveTheChoiceThroughThreePagesOf45Names)
{
    // Kind1 practised at second 1, ..., Kind45 at 45: Kind45 comes first.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "with recursive n(i) as (select 1 union all select i + 1 from n where "
                           "i < 45) insert into practice select 'Kind' || i, 2, 3, 4, -1, 1, 1, "
                           "0, 1000, 1000, 3, 0, 0, 0, i, 1 from n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Press(SDL_SCANCODE_F4);
    ASSERT_EQ(m_game.m_overviewRows.size(), 45u);
    EXPECT_EQ(m_game.m_overviewRows.front().m_name, "Kind45");

    struct Step
    {
        SDL_Scancode key;
        int times;
        int choice;
    };
    const Step steps[] = {
        {SDL_SCANCODE_DOWN, 1, 1},      {SDL_SCANCODE_UP, 2, 0},     {SDL_SCANCODE_DOWN, 20, 20},
        {SDL_SCANCODE_PAGEDOWN, 1, 40}, {SDL_SCANCODE_DOWN, 9, 44},  {SDL_SCANCODE_PAGEDOWN, 1, 44},
        {SDL_SCANCODE_LEFT, 1, 24},     {SDL_SCANCODE_UP, 5, 19},    {SDL_SCANCODE_RIGHT, 1, 39},
        {SDL_SCANCODE_PAGEUP, 1, 19},   {SDL_SCANCODE_PAGEUP, 1, 0},
    };
    for (const Step& step : steps)
    {
        for (int i = 0; i < step.times; ++i)
        {
            Press(step.key);
        }
        Frame();
        SCOPED_TRACE("key " + std::to_string(step.key) + " to " + std::to_string(step.choice));
        ASSERT_EQ(m_game.m_overviewChoice, step.choice);
        EXPECT_EQ(m_game.m_overviewPageShown, step.choice / 20);
        for (int row = 0; row < 20; ++row)
        {
            EXPECT_EQ(ScreenPixel(kRowLeft, RowMiddle(row)) == kGold, row == step.choice % 20)
                << row;
        }
    }
    // The last page has five rows; a click below them opens nothing, one on its last opens
    // that name, which the start page has never seen.
    Press(SDL_SCANCODE_PAGEDOWN);
    Press(SDL_SCANCODE_PAGEDOWN);
    Frame();
    EXPECT_EQ(ScreenPixel(kKindLeft[PK_TIMES] + 5, RowMiddle(4)), kGreen);
    EXPECT_NE(ScreenPixel(kKindLeft[PK_TIMES] + 5, RowMiddle(5)), kGreen);
    Mouse(SDL_MOUSEBUTTONUP, 200, RowMiddle(5));
    EXPECT_EQ(m_game.m_state, GS_OVERVIEW);
    Mouse(SDL_MOUSEBUTTONUP, 200, RowMiddle(4));
    EXPECT_EQ(m_game.m_state, GS_LERNSTAND);
    EXPECT_EQ(m_game.m_lernstandName, "Kind1");
}

TEST_F(OverviewPageTest, ReturnF3AndAClickOpenTheChoiceWhoseLernstandGoesBackToTheOverview)
{
    StoreThreeChildren();
    Type("Mia");
    Press(SDL_SCANCODE_F4);
    Frame();
    // Neither the name nor a game start from the overview.
    Press(SDL_SCANCODE_BACKSPACE);
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_OVERVIEW);
    EXPECT_EQ(m_game.m_playerName, "Mia");

    Press(SDL_SCANCODE_DOWN);
    Press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(m_game.m_state, GS_LERNSTAND);
    EXPECT_EQ(m_game.m_lernstandName, "Joerg");
    EXPECT_STREQ(m_game.ScreenName(), "uebersicht-name");
    // Jörg's differences: 12 - 5 (row 7, column 5 of the table) is yellow.
    Press(SDL_SCANCODE_F12);
    Frame();
    EXPECT_EQ(ScreenPixel(50 + 4 * 70 + 7, 106 + 6 * 40 + 6), kYellow);
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(m_game.m_state, GS_LERNSTAND);

    // F3, F2 and F4 each go back to the overview, its choice kept.
    for (const SDL_Scancode back : {SDL_SCANCODE_F3, SDL_SCANCODE_F2, SDL_SCANCODE_F4})
    {
        Press(back);
        EXPECT_EQ(m_game.m_state, GS_OVERVIEW) << back;
        EXPECT_EQ(m_game.m_overviewChoice, 1) << back;
        Press(back == SDL_SCANCODE_F2 ? SDL_SCANCODE_F3 : SDL_SCANCODE_RETURN);
        EXPECT_EQ(m_game.m_state, GS_LERNSTAND) << back;
    }
    Press(SDL_SCANCODE_F4);

    // The pointer over a row chooses it; a click on one opens it; elsewhere nothing.
    Frame();
    Mouse(SDL_MOUSEMOTION, 300, RowMiddle(2));
    EXPECT_EQ(m_game.m_overviewChoice, 2);
    Mouse(SDL_MOUSEBUTTONUP, 400, 400);
    Mouse(SDL_MOUSEBUTTONUP, 20, RowMiddle(0));
    EXPECT_EQ(m_game.m_state, GS_OVERVIEW);
    Mouse(SDL_MOUSEBUTTONUP, 700, RowMiddle(0) + 8);
    ASSERT_EQ(m_game.m_state, GS_LERNSTAND);
    EXPECT_EQ(m_game.m_lernstandName, "Mia");
    Press(SDL_SCANCODE_F3);

    // F2 goes to the start page, the typed name as it was; there F3 shows that name's page
    // and goes back to the start page, as F2 does; F4 on the overview goes back as well.
    Press(SDL_SCANCODE_F2);
    EXPECT_EQ(m_game.m_state, GS_START);
    EXPECT_EQ(m_game.m_playerName, "Mia");
    Press(SDL_SCANCODE_F3);
    EXPECT_EQ(m_game.m_state, GS_LERNSTAND);
    EXPECT_STREQ(m_game.ScreenName(), "lernstand");
    Press(SDL_SCANCODE_F3);
    EXPECT_EQ(m_game.m_state, GS_START);
    Press(SDL_SCANCODE_F3);
    Press(SDL_SCANCODE_F2);
    EXPECT_EQ(m_game.m_state, GS_START);
    Press(SDL_SCANCODE_F3);
    Press(SDL_SCANCODE_F4);
    EXPECT_EQ(m_game.m_state, GS_OVERVIEW);
    Press(SDL_SCANCODE_F4);
    EXPECT_EQ(m_game.m_state, GS_START);
}

TEST_F(OverviewPageTest, WithoutAnyRecordThePageSaysHowOneComesAbout)
{
    ASSERT_TRUE(CDBConnection::Get()->InsertScore("Lena", 900));
    Press(SDL_SCANCODE_F4);
    EXPECT_TRUE(m_game.m_overviewRead);
    EXPECT_TRUE(m_game.m_overviewRows.empty());
    ClearScreen();
    Frame();
    // The lines of the message in the board, no highlight; Return and a click open nothing.
    int bright = 0;
    for (int y = 220; y < 350; ++y)
    {
        for (int x = 60; x < 740; ++x)
        {
            bright += (ScreenPixel(x, y) & 0xff) > 0xc0 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 1000);
    EXPECT_NE(ScreenPixel(kRowLeft, RowMiddle(0)), kGold);
    Press(SDL_SCANCODE_RETURN);
    Mouse(SDL_MOUSEBUTTONUP, 200, RowMiddle(0));
    EXPECT_EQ(m_game.m_state, GS_OVERVIEW);
}

TEST_F(OverviewPageTest, F6SavesTheLernstandReportAndThePageSaysWhereUntilItIsRebuilt)
{
    StoreThreeChildren();
    TempDir folder;
    m_game.m_reportFolder = folder.Path();
    const std::string file = "Quorbel-Lernstand-Mia-2026-12-18.html";

    Type("Mia");
    Press(SDL_SCANCODE_F3);
    Frame();
    EXPECT_EQ(ScreenPixel(52, 531), kGreen); // the legend
    Press(SDL_SCANCODE_F6);
    EXPECT_EQ(m_game.m_reportText, Saved(folder.Path(), file));
    const std::string html = ReadFile(folder.Path() + "/" + file);
    // Mia's sums and product in their colours, with the marks; the legend hidden by the notice.
    EXPECT_NE(html.find("<h1>Lernstand von Mia</h1>"), std::string::npos);
    EXPECT_EQ(Count(html, "<td class=\"m-quick\">"), 3u);
    EXPECT_EQ(Count(html, "<td class=\"m-slow\">"), 1u);
    EXPECT_EQ(Count(html, "<td class=\"m-practise\">"), 1u);
    EXPECT_NE(html.find("<td class=\"m-practise\"><span class=\"mark\">!</span>7 + 8"),
              std::string::npos)
        << html;
    Frame();
    EXPECT_EQ(ScreenPixel(30, 518), kGold);
    EXPECT_EQ(ScreenPixel(52, 531), kBoard);

    // Another kind rebuilds the page: the notice goes.
    Press(SDL_SCANCODE_F12);
    Frame();
    EXPECT_EQ(m_game.m_reportNotice, nullptr);
    EXPECT_EQ(ScreenPixel(52, 531), kGreen);

    // A folder that is not there: the page says so, and nothing is written.
    const std::string missing = folder.Path() + "/fehlt";
    m_game.m_reportFolder = missing;
    Press(SDL_SCANCODE_F6);
    EXPECT_EQ(m_game.m_reportText,
              ReportFolder::FailedText(ReportFolder::ReasonOf(ENOENT, missing, file)));
    Frame();
    EXPECT_EQ(ScreenPixel(30, 518), kGold);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Leaving the page takes the notice away.
    Press(SDL_SCANCODE_F3);
    EXPECT_EQ(m_game.m_reportNotice, nullptr);
}

TEST_F(OverviewPageTest, F6SavesTheOverviewsReportAndNeedsANameOnTheLernstandPage)
{
    StoreThreeChildren();
    TempDir folder;
    m_game.m_reportFolder = folder.Path();

    Press(SDL_SCANCODE_F4);
    Press(SDL_SCANCODE_F6);
    const std::string file = "Quorbel-Uebersicht-2026-12-18.html";
    EXPECT_EQ(m_game.m_reportText, Saved(folder.Path(), file));
    const std::string html = ReadFile(folder.Path() + "/" + file);
    const std::size_t mia = html.find("<td class=\"name\">Mia</td><td>18.12.2026</td>");
    const std::size_t joerg = html.find("<td class=\"name\">Joerg</td><td>17.12.2026</td>");
    const std::size_t ole = html.find("<td class=\"name\">Ole</td><td>16.12.2026</td>");
    EXPECT_NE(ole, std::string::npos) << html;
    EXPECT_LT(mia, joerg);
    EXPECT_LT(joerg, ole);
    EXPECT_EQ(html.find("Lena"), std::string::npos);

    // The Lernstand page without a name has no report to make.
    Press(SDL_SCANCODE_F2);
    Press(SDL_SCANCODE_F3);
    Press(SDL_SCANCODE_F6);
    EXPECT_EQ(m_game.m_reportText, "Kein Bericht: Gib zuerst auf der Startseite einen Namen ein.");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}
} // namespace
