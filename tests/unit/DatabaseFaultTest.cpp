// Database faults met by a whole game on real SQLite files: the score folder missing, the
// file on a read-only mount, the folder read-only beside a writable file (the log beside
// it read-only), a lock held past the busy timeout and a full disk (a small tmpfs). For each:
// the exact report lines on stderr, a game that goes on (game over, the panel, the next
// game), no earlier row lost or changed (read back through a separate read-only
// connection), and, once the fault is gone, the next game stored again. The connection's
// own reports (file not a database, read-only file as "nobody", a writer that commits in
// time) are covered in CDBConnectionTest. Mounting needs root; without it a case skips.
#include "DatabaseTestSupport.h"
#include "GameFixture.h"

#include "scores/CDBConnection.h"

#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace
{
using Rows = std::vector<std::string>;

const Rows kEarlierRows{"Anna:500", "Bert:400"};
const std::string kEarlierPanel = "Anna :   0000500|Bert :   0000400|";
const std::string kErrorPanel = "Keine Highscore Anzeige! Fehler|";

class DatabaseFaultTest;

struct SFault
{
    const char* name;
    // Sets the fault up (after the earlier rows were stored); false with m_skip set
    // when this machine cannot make it.
    std::function<bool(DatabaseFaultTest&)> arrange;
    std::string openReport;     // stderr while the game opens the database
    std::string gameOverReport; // stderr on the game-over frame
    std::string panel;          // the highscore panel's rows on the start page after it
    std::string panelReport;    // stderr while the panel is built
    bool recovers;              // the next game is stored once the fault is lifted
    // The games ended under the fault are kept and stored once it is lifted (a lock another
    // writer held: the game tries them again on the way to the start page).
    bool storedLater = false;
};

// Test names show the fault's name rather than the bytes of the case.
void PrintTo(const SFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class DatabaseFaultTest : public GameFixture, public testing::WithParamInterface<SFault>
{
public:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_folder = m_dbDir.Path() + "/Quorbel/score";
    }

    void TearDown() override
    {
        sqlite3_close(m_holder);
        m_holder = nullptr;
        GameFixture::TearDown(); // closes the game's connection before the unmount
        Unmount();
    }

    const std::string& DbPath() const { return m_dbPath; }

    // Stores the earlier games through the game's own connection and closes it again.
    void StoreEarlierRows()
    {
        CDBConnection::Del();
        ASSERT_TRUE(CDBConnection::Get()->Open(m_dbPath));
        ASSERT_TRUE(CDBConnection::Get()->InsertScore("Anna", 500));
        ASSERT_TRUE(CDBConnection::Get()->InsertScore("Bert", 400));
        CDBConnection::Del();
    }

    // mount(2) that records what it mounted; false (and the reason) when refused.
    bool Mount(const char* source, const std::string& target, const char* type, unsigned long flags,
               const char* options = nullptr)
    {
        if (mount(source, target.c_str(), type, flags, options) != 0)
        {
            m_skip = "cannot mount on " + target + ": " + std::strerror(errno);
            return false;
        }
        if ((flags & MS_REMOUNT) == 0)
        {
            m_mounts.push_back(target);
        }
        return true;
    }

    // A read-only view of a file or folder in its own place.
    bool MountReadOnly(const std::string& path)
    {
        return Mount(path.c_str(), path, nullptr, MS_BIND) &&
               Mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY);
    }

    void Unmount()
    {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
        {
            umount2(it->c_str(), MNT_DETACH);
        }
        m_mounts.clear();
    }

    // The stored rows as "name:score", through a separate read-only connection.
    Rows RowsReadOnly() const
    {
        Rows rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_exec(
                db, "select name, score from scores order by id;",
                [](void* out, int, char** values, char**)
                {
                    static_cast<Rows*>(out)->push_back(std::string(values[0]) + ":" + values[1]);
                    return 0;
                },
                &rows, nullptr);
        }
        sqlite3_close(db);
        return rows;
    }

    // SQLite's own check of the whole file, through a separate read-only connection.
    std::string Integrity() const
    {
        std::string result;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_exec(
                db, "pragma integrity_check;",
                [](void* out, int, char** values, char**)
                {
                    *static_cast<std::string*>(out) += values[0];
                    return 0;
                },
                &result, nullptr);
        }
        sqlite3_close(db);
        return result;
    }

    // One frame of the real loop with the given key; returns what it wrote to stderr.
    std::string FrameWithKey(SDL_Scancode key)
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        EXPECT_EQ(SDL_PushEvent(&event), 1);
        testing::internal::CaptureStderr();
        m_game.RunFrame();
        return testing::internal::GetCapturedStderr();
    }

    // Plays a game from the start page to its end with a score; returns the stderr of the
    // game-over frame.
    std::string PlayGameTo(int score)
    {
        FrameWithKey(SDL_SCANCODE_F5);
        EXPECT_EQ(m_game.m_state, GS_PLAYING);
        m_game.m_score = score; // the horses are felled at once
        for (CHorse& horse : m_game.m_horses)
        {
            horse.m_hits = CHorse::kMaxHits;
            horse.m_alive = false;
        }
        const std::string report = FrameWithKey(SDL_SCANCODE_UNKNOWN);
        EXPECT_EQ(m_game.m_state, GS_GAMEOVER);
        EXPECT_TRUE(m_game.m_scoreStored);
        return report;
    }

    // The rows the panel shows, as "name score|..." from the connection's last read.
    static std::string PanelRows()
    {
        std::string panel;
        for (const CDBConnection::Row& row : CDBConnection::Get()->m_rows)
        {
            panel += row.first + " " + row.second + "|";
        }
        return panel;
    }

    std::string m_folder;
    std::string m_skip;
    std::vector<std::string> m_mounts;
    sqlite3* m_holder = nullptr; // another game's connection in the middle of a write
    std::string m_filler;        // the file that fills the disk
};

TEST_P(DatabaseFaultTest, TheGameGoesOnAndKeepsTheEarlierRows)
{
    const SFault& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(StoreEarlierRows());
    if (!fault.arrange(*this))
    {
        if (!m_skip.empty())
        {
            GTEST_SKIP() << m_skip;
        }
        FAIL() << "the fault could not be set up";
    }

    // The game starts (its Init opened the database; here the same Open on the fault).
    testing::internal::CaptureStderr();
    CDBConnection::Get()->Open(m_dbPath);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fault.openReport);

    // A game ends: the report and nothing else, and the game-over screen is there.
    EXPECT_EQ(PlayGameTo(700), fault.gameOverReport);
    EXPECT_EQ(FrameWithKey(SDL_SCANCODE_UNKNOWN), ""); // the game-over frame again
    EXPECT_TRUE(m_game.m_running);

    // Back on the start page the panel is built from what can be read.
    EXPECT_EQ(FrameWithKey(SDL_SCANCODE_F2), fault.panelReport);
    EXPECT_EQ(m_game.m_state, GS_START);
    EXPECT_EQ(PanelRows(), fault.panel);
    EXPECT_NE(m_game.m_highscorePanel, nullptr);

    // The next game is played under the fault too, and ends the same way.
    EXPECT_EQ(PlayGameTo(800), fault.gameOverReport);

    // The fault is lifted; nothing stored earlier was lost or changed.
    if (m_holder != nullptr)
    {
        EXPECT_EQ(sqlite3_exec(m_holder, "rollback;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(m_holder);
        m_holder = nullptr;
    }
    if (!m_filler.empty())
    {
        std::filesystem::remove(m_filler);
    }
    if (fault.recovers)
    {
        // A mounted fault goes away under the open connection; the file is the same.
        const bool remount = !m_mounts.empty() && m_filler.empty();
        if (remount)
        {
            CDBConnection::Del();
            Unmount();
            CDBConnection::Get()->Open(m_dbPath);
        }
        EXPECT_EQ(RowsReadOnly(), kEarlierRows);
        EXPECT_EQ(Integrity(), "ok");
        FrameWithKey(SDL_SCANCODE_F2);
        EXPECT_EQ(PlayGameTo(900), "");
        Rows expected = kEarlierRows;
        if (fault.storedLater)
        {
            expected.push_back("noname:700");
            expected.push_back("noname:800");
        }
        expected.push_back("noname:900");
        EXPECT_EQ(RowsReadOnly(), expected);
    }
    else
    {
        EXPECT_FALSE(std::filesystem::exists(m_folder)); // nothing was there, nothing was made
    }
}

const SFault kFaults[] = {
    {"ScoreFolderMissing",
     [](DatabaseFaultTest& test)
     {
         std::filesystem::remove_all(test.m_folder);
         return true;
     },
     Report("unable to open database file", "SQLite Datenbankfehler"), "", kErrorPanel, "", false},
    {"FileReadOnly", [](DatabaseFaultTest& test) { return test.MountReadOnly(test.DbPath()); }, "",
     Report("attempt to write a readonly database", "Kann Highscore nicht schreiben"),
     kEarlierPanel, "", true},
    {"FolderReadOnlyFileWritable",
     [](DatabaseFaultTest& test)
     {
         // The folder is read-only, the file inside it stays writable: the write-ahead
         // log and its index beside the file can only be opened for reading.
         return test.MountReadOnly(test.m_folder) &&
                test.Mount(test.DbPath().c_str(), test.DbPath(), nullptr, MS_BIND) &&
                test.Mount(nullptr, test.DbPath(), nullptr, MS_REMOUNT | MS_BIND);
     },
     "", Report("attempt to write a readonly database", "Kann Highscore nicht schreiben"),
     kEarlierPanel, "", true},
    {"LockedPastTheBusyTimeout",
     [](DatabaseFaultTest& test)
     {
         // Another game holds the write lock for longer than the 5 s the insert waits.
         return sqlite3_open_v2(test.DbPath().c_str(), &test.m_holder, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK &&
                sqlite3_exec(test.m_holder,
                             "begin immediate; insert into scores (name, score) "
                             "values ('Zoe', 100);",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
     },
     "", Report("database is locked", "Kann Highscore nicht schreiben"), kEarlierPanel,
     Report("database is locked", "Kann Highscore nicht schreiben"), true, true},
    {"DiskFull",
     [](DatabaseFaultTest& test)
     {
         // The score folder becomes a 64 KiB tmpfs holding the earlier rows and a file
         // that takes the rest of its room.
         if (!test.Mount("tmpfs", test.m_folder, "tmpfs", 0, "size=64k"))
         {
             return false;
         }
         test.StoreEarlierRows();
         test.m_filler = test.m_folder + "/filler";
         std::ofstream filler(test.m_filler, std::ios::binary);
         const std::string block(512, 'x');
         for (int i = 0; i < 1024 && filler.write(block.data(), block.size()).flush(); ++i)
         {
         }
         return true;
     },
     "", Report("database or disk is full", "Kann Highscore nicht schreiben"), kEarlierPanel, "",
     true},
};

INSTANTIATE_TEST_SUITE_P(Faults, DatabaseFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<SFault>& info)
                         { return std::string(info.param.name); });
} // namespace
