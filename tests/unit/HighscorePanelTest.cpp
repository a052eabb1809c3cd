// The start page's texts: the highscore panel built from the score table (rows at y 7, 27
// and 47, names at x 19 and scores at x 146), its two places on the screen, the error row
// without a database, and the player's name rendered as UTF-8 and cut at a character.
#include "GameFixture.h"

#include "app/CFramework.h"
#include "media/CMyFont.h"
#include "scores/CDBConnection.h"

#include <cstring>
#include <filesystem>

namespace
{
// Checks the highscore panel and the rendered player name through their pixels and sizes, since
// drawn text cannot be read back. The helpers load the bare picture again and compare it with the
// panel the game built, so a difference marks a place where something was drawn. Scores go in
// through the database connection, and the dirty flag decides whether the next DrawHighscores call
// shows them.
class HighscorePanelTest : public GameFixture
{
protected:
    // The rows of the panel (y) where the built panel differs from the bare picture.
    std::vector<int> ChangedRows()
    {
        SDL_Surface* bare = SDL_LoadBMP("ImgData/highscore.bmp");
        // The built panel is converted to the picture's own pixel format first: comparing bytes
        // means something only when both surfaces store a pixel alike.
        SDL_Surface* built = SDL_ConvertSurface(m_game.m_highscorePanel, bare->format, 0);
        std::vector<int> rows;
        for (int y = 0; y < bare->h; ++y)
        {
            const auto* a = static_cast<const Uint8*>(bare->pixels) + y * bare->pitch;
            const auto* b = static_cast<const Uint8*>(built->pixels) + y * built->pitch;
            // Just the visible width is compared, because the pitch may include padding bytes at
            // the end of a row whose content is undefined.
            if (std::memcmp(a, b, static_cast<size_t>(bare->w * bare->format->BytesPerPixel)) != 0)
            {
                rows.push_back(y);
            }
        }
        SDL_FreeSurface(bare);
        SDL_FreeSurface(built);
        return rows;
    }

    // The leftmost column of the panel where the built panel differs, in a band of rows.
    int FirstChangedColumn(int top, int bottom)
    {
        SDL_Surface* bare = SDL_LoadBMP("ImgData/highscore.bmp");
        SDL_Surface* built = SDL_ConvertSurface(m_game.m_highscorePanel, bare->format, 0);
        // -1 is returned when the band holds no difference; until then it also keeps the outer
        // loop running.
        int first = -1;
        const int bpp = bare->format->BytesPerPixel;
        // Columns form the outer loop so that the first difference found is the leftmost one;
        // going row by row would find the topmost instead.
        for (int x = 0; x < bare->w && first < 0; ++x)
        {
            for (int y = top; y < bottom; ++y)
            {
                const auto* a = static_cast<const Uint8*>(bare->pixels) + y * bare->pitch + x * bpp;
                const auto* b =
                    static_cast<const Uint8*>(built->pixels) + y * built->pitch + x * bpp;
                if (std::memcmp(a, b, static_cast<size_t>(bpp)) != 0)
                {
                    first = x;
                    break;
                }
            }
        }
        SDL_FreeSurface(bare);
        SDL_FreeSurface(built);
        return first;
    }

    // Marks the panel dirty after the insert, because a row written straight to the database does
    // not touch the game's flag and a panel already built would stay as it is.
    void Store(const char* name, int score)
    {
        ASSERT_TRUE(CDBConnection::Get()->InsertScore(name, score));
        m_game.m_highscoreDirty = true;
    }
};

TEST_F(HighscorePanelTest, AnEmptyTableShowsTheBarePicture)
{
    m_game.DrawHighscores(false);
    ASSERT_NE(m_game.m_highscorePanel, nullptr);
    EXPECT_TRUE(ChangedRows().empty());
    EXPECT_FALSE(m_game.m_highscoreDirty);
}

TEST_F(HighscorePanelTest, TwoStoredGamesFillTheFirstTwoRows)
{
    Store("Anna", 300);
    Store("Ben", 500);
    m_game.DrawHighscores(false);
    const std::vector<int> rows = ChangedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 7);
    // The third row would begin at y 47, so two stored games must leave everything from there down
    // untouched.
    EXPECT_LT(rows.back(), 47);
    bool firstBand = false;
    bool secondBand = false;
    for (const int y : rows)
    {
        firstBand |= y >= 7 && y < 27;
        secondBand |= y >= 27 && y < 47;
    }
    EXPECT_TRUE(firstBand);
    EXPECT_TRUE(secondBand);
    // Names start near x 19, scores at x 146 (the colon of ":   0000500").
    const int nameColumn = FirstChangedColumn(7, 27);
    // The range of 19 to 21 leaves room for the blank columns a glyph may have before its first
    // inked one.
    EXPECT_GE(nameColumn, 19);
    EXPECT_LE(nameColumn, 21);
}

TEST_F(HighscorePanelTest, ThePanelIsRebuiltOnlyWhenDirty)
{
    m_game.DrawHighscores(false);
    SDL_Surface* first = m_game.m_highscorePanel;
    // Inserted without Store, so that the flag stays clear and the next draw has to reuse the old
    // panel although the table has changed.
    ASSERT_TRUE(CDBConnection::Get()->InsertScore("Cleo", 100));
    m_game.DrawHighscores(true);
    EXPECT_EQ(m_game.m_highscorePanel, first);
    // An equal pointer alone could come from a surface freed and allocated again at the same
    // address, so the pixels are checked too.
    EXPECT_TRUE(ChangedRows().empty());
    m_game.m_highscoreDirty = true;
    m_game.DrawHighscores(true);
    EXPECT_FALSE(ChangedRows().empty());
}

TEST_F(HighscorePanelTest, WithoutADatabaseTheErrorRowIsShown)
{
    CDBConnection::Del();
    m_game.DrawHighscores(false);
    const std::vector<int> rows = ChangedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 7);
    EXPECT_LT(rows.back(), 27);
}

TEST_F(HighscorePanelTest, ThePanelIsDrawnAtItsStartPageAndHelpPlaces)
{
    Store("Dora", 900);
    SDL_Surface* screen = CFramework::Get()->m_screen;
    for (const bool help : {false, true})
    {
        // Black is what the checks outside the panel expect, and the copy drawn in the pass before
        // has to go.
        SDL_FillRect(screen, nullptr, 0);
        m_game.DrawHighscores(help);
        const int x = help ? 403 : 511;
        const int y = help ? 417 : 393;
        const SDL_Surface* panel = m_game.m_highscorePanel;
        // The panel's corner pixel lands on the corner, nothing lands just outside it.
        SDL_Surface* converted = SDL_ConvertSurface(m_game.m_highscorePanel, screen->format, 0);
        // The mask drops the top byte, so that the value compares with the 0xRRGGBB that
        // ScreenPixel returns.
        const Uint32 corner = static_cast<const Uint32*>(converted->pixels)[0] & 0xFFFFFF;
        SDL_FreeSurface(converted);
        EXPECT_EQ(ScreenPixel(x, y), corner);
        EXPECT_EQ(ScreenPixel(x - 1, y), 0u);
        EXPECT_EQ(ScreenPixel(x, y - 1), 0u);
        EXPECT_EQ(ScreenPixel(x + panel->w, y + panel->h - 1), 0u);
    }
}

TEST_F(HighscorePanelTest, AMissingPanelPictureEndsTheProgram)
{
    TempDir empty;
    // The statement runs in a child process, so neither the change of folder nor the exit reaches
    // the test program. The picture's path is relative, which is why an empty current folder makes
    // the load fail.
    EXPECT_EXIT(
        {
            std::filesystem::current_path(empty.Path());
            m_game.DrawHighscores(false);
        },
        ::testing::ExitedWithCode(1),
        "Fehler beim Laden der Bitmap: ImgData/highscore.bmp\nFehler: ");
}

TEST_F(HighscorePanelTest, TheNameIsRenderedAsUtf8AndCutAtACharacter)
{
    TTF_Font* large = CMyFont::Get()->m_largeFont;
    // The last case shows the limit: of 25 one-byte letters, 19 appear.
    struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"J\xC3\xB6rg", "J\xC3\xB6rg"},
        // 18 ASCII bytes and an umlaut: the umlaut would end at byte 20 and is left out.
        {"abcdefghijklmnopqr\xC3\xBC", "abcdefghijklmnopqr"},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrs"},
    };
    for (const auto& c : cases)
    {
        m_game.m_playerName = c.name;
        // The name is assigned directly and not typed, so the flag must be set here or the text of
        // the case before could remain.
        m_game.m_nameDirty = true;
        m_game.DrawName();
        ASSERT_NE(m_game.m_nameText, nullptr) << c.name;
        // TTF_SizeUTF8 measures with the style currently set on the font, so bold has to be set
        // first for the widths to agree.
        TTF_SetFontStyle(large, TTF_STYLE_BOLD);
        int w = 0;
        int h = 0;
        TTF_SizeUTF8(large, c.shown, &w, &h);
        EXPECT_EQ(m_game.m_nameText->w, w) << c.name;
    }
}

TEST_F(HighscorePanelTest, TheNameIsRenderedOnlyWhenItChangedAndVanishesWhenEmptied)
{
    m_game.DrawName();
    EXPECT_EQ(m_game.m_nameText, nullptr);
    Type("A");
    m_game.DrawName();
    SDL_Surface* first = m_game.m_nameText;
    ASSERT_NE(first, nullptr);
    // Cleared by the test itself, so that the next call has no reason to render and must keep the
    // same surface.
    m_game.m_nameDirty = false;
    m_game.DrawName();
    EXPECT_EQ(m_game.m_nameText, first);
    Press(SDL_SCANCODE_BACKSPACE);
    m_game.DrawName();
    EXPECT_EQ(m_game.m_nameText, nullptr);
}
} // namespace
