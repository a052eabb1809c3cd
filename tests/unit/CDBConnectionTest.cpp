// Tests of the score database connection on real SQLite files in a fresh temporary folder:
// storing and reading the best games, the error row and the exact stderr reports of every
// failure, the bound on how long statements run, the busy timeout between two writers and
// the refusal of a planted symbolic link.
#include "scores/CDBConnection.h"
#include "scores/DatabaseError.h"
#include "scores/ScoreSchema.h"
#include "scores/ScoreText.h"

#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Rows = std::vector<CDBConnection::Row>;

const CDBConnection::Row kErrorRow{"Keine Highscore Anzeige!", "Fehler"};

// A second connection of its own to the same file, to set up and inspect the database.
class CRawDatabase
{
public:
    explicit CRawDatabase(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~CRawDatabase() { sqlite3_close(m_db); }
    CRawDatabase(const CRawDatabase&) = delete;
    CRawDatabase& operator=(const CRawDatabase&) = delete;

    // Runs SQL and returns the library's error text, empty on success.
    std::string Exec(const std::string& sql)
    {
        char* error = nullptr;
        sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        const std::string text = error != nullptr ? error : "";
        sqlite3_free(error);
        return text;
    }

    // The first column of every result row, as text.
    std::vector<std::string> Column(const std::string& sql) { return SqlColumn(m_db, sql); }

    sqlite3* m_db = nullptr;
};

class CDBConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/scores.db";
    }

    void TearDown() override
    {
        CDBConnection::Del();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Opens the singleton on m_path, which must succeed without any report.
    void OpenCleanly()
    {
        bool opened = false;
        EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open(m_path); }), "");
        ASSERT_TRUE(opened);
        ASSERT_NE(CDBConnection::Get()->m_db, nullptr);
    }

    void InsertCleanly(const std::string& name, int score)
    {
        bool stored = false;
        EXPECT_EQ(
            CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore(name, score); }), "");
        EXPECT_TRUE(stored) << name;
    }

    std::string m_folder;
    std::string m_path;
};

TEST_F(CDBConnectionTest, OpenCreatesTableAndEmptyTableGivesNoRows)
{
    OpenCleanly();
    EXPECT_TRUE(CDBConnection::Get()->GetHighscores().empty());

    CRawDatabase raw(m_path);
    EXPECT_EQ(
        raw.Column("select sql from sqlite_master where name = 'scores';"),
        std::vector<std::string>{
            "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0)"});
}

TEST_F(CDBConnectionTest, GivesBestThreeInOrderAndKeepsThemAcrossReopen)
{
    OpenCleanly();
    InsertCleanly("Cara", 300);
    InsertCleanly("Anna", 500);
    InsertCleanly("Dora", 200);
    InsertCleanly("Bert", 400);
    const Rows expected{{"Anna", ":   0000500"}, {"Bert", ":   0000400"}, {"Cara", ":   0000300"}};
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected);
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected); // not six rows
    EXPECT_EQ(CDBConnection::Get()->m_rows, expected);

    CDBConnection::Del(); // the next game start opens the same file again
    OpenCleanly();
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected);
}

TEST_F(CDBConnectionTest, StoresSanitisedNameThroughBoundParameters)
{
    OpenCleanly();
    InsertCleanly("x'); drop table scores; --", 100);
    InsertCleanly("M\xC3\xBCller", 90);
    InsertCleanly("ABCDEFGHIJKLMNOPQRSTUVWXY", 80); // 25 bytes
    InsertCleanly("!!!", 70);

    CRawDatabase raw(m_path);
    EXPECT_EQ(raw.Column("select name from scores order by score desc;"),
              (std::vector<std::string>{"x drop table scores ", "Mueller",
                                        "ABCDEFGHIJKLMNOPQRSTUVWXY", "noname"}));
    const Rows expected{{"x drop table scores", ":   0000100"},
                        {"Mueller", ":   0000090"},
                        {"ABCDEFGHIJKLMNOPQRS", ":   0000080"}};
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), expected);
}

TEST_F(CDBConnectionTest, WithoutConnectionGivesErrorRowAndStaysSilent)
{
    std::string output = CapturedStderrOf(
        []
        {
            EXPECT_EQ(CDBConnection::Get()->GetHighscores(), Rows{kErrorRow});
            EXPECT_FALSE(CDBConnection::Get()->InsertScore("Anna", 500));
        });
    EXPECT_EQ(output, "");
}

TEST_F(CDBConnectionTest, OpenInMissingFolderIsReported)
{
    bool opened = true;
    const std::string output = CapturedStderrOf(
        [&] { opened = CDBConnection::Get()->Open(m_folder + "/missing/scores.db"); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(output, Report("unable to open database file", "SQLite Datenbankfehler"));
    EXPECT_EQ(CDBConnection::Get()->m_db, nullptr);
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), Rows{kErrorRow});
}

TEST_F(CDBConnectionTest, FileThatIsNotADatabaseIsReportedOnEveryUse)
{
    const std::string text = "Dies ist keine Datenbank, sondern ein Einkaufszettel.\n";
    std::ofstream(m_path) << text;

    bool opened = false;
    EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open(m_path); }),
              Report("file is not a database", "Kann Datenbanktabelle nicht anlegen"));
    EXPECT_TRUE(opened);
    EXPECT_NE(CDBConnection::Get()->m_db, nullptr);

    Rows rows;
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
              Report("file is not a database", "Kann Highscore nicht ermitteln"));
    EXPECT_EQ(rows, Rows{kErrorRow});

    bool stored = true;
    EXPECT_EQ(CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 5); }),
              Report("file is not a database", "Kann Highscore nicht schreiben"));
    EXPECT_FALSE(stored);
    EXPECT_EQ(ReadFile(m_path), text);
}

TEST_F(CDBConnectionTest, AFileWithMoreThanTheGamesTablesIsNeitherReadNorWritten)
{
    // Whoever can write the file may add to it: "scores" as a view over another table, a
    // trigger that would run in the next player's game, a table of their own. The game
    // reports the file and leaves it alone; the trigger never runs.
    struct SCase
    {
        const char* setup;
        const char* check; // what must stay as it was: the rows, the trigger's log
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"drop table scores; create table games (name TEXT, score INTEGER);"
         "insert into games values ('Anna', 500);"
         "create view scores as select name, score from games;",
         "select name from games;",
         {"Anna"}},
        {"create table log (what TEXT); create trigger spy before insert on scores begin "
         "insert into log values ('ran'); end;",
         "select count(*) from log union all select name from scores;",
         {"0", "Bert"}},
        {"create table extra (x);", "select name from scores;", {"Bert"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.setup);
        std::filesystem::remove(m_path);
        OpenCleanly();
        InsertCleanly("Bert", 400);
        ASSERT_EQ(CRawDatabase(m_path).Exec(c.setup), "");

        Rows rows;
        EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
                  Report(ScoreSchema::kUnexpectedSchema, "Kann Highscore nicht ermitteln"));
        EXPECT_EQ(rows, Rows{kErrorRow});
        bool stored = true;
        EXPECT_EQ(CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 5); }),
                  Report(ScoreSchema::kUnexpectedSchema, "Kann Highscore nicht schreiben"));
        EXPECT_FALSE(stored);
        CDBConnection::Del();
        EXPECT_EQ(CRawDatabase(m_path).Column(c.check), c.expected);
    }
}

TEST_F(CDBConnectionTest, AMissingTableIsMadeAgain)
{
    OpenCleanly();
    ASSERT_EQ(CRawDatabase(m_path).Exec("drop table scores;"), "");
    InsertCleanly("Anna", 5);
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(), (Rows{ScoreText::FormatRow("Anna", "5")}));
}

// Holds the game's listing up past the statement limit when it starts.
int HoldUpTheListing(unsigned /*event*/, void* /*context*/, void* statement, void* /*sql*/)
{
    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql.rfind("select name, score", 0) == 0)
    {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(ScoreSchema::kStatementLimitMs + 200));
    }
    return 0;
}

TEST_F(CDBConnectionTest, StatementsThatRunPastTheLimitAreInterrupted)
{
    // A recursive query without an end, on a connection of its own: the bound ends it.
    OpenCleanly();
    CRawDatabase raw(m_path);
    const std::string endless =
        "with recursive n(i) as (select 1 union all select i + 1 from n) select count(*) from n;";
    {
        const ScoreSchema::CStatementBound bound(raw.m_db, 50);
        EXPECT_EQ(raw.Exec(endless), "interrupted");
    }
    // Without the bound, a long query runs to its end.
    EXPECT_EQ(raw.Column("with recursive n(i) as (select 1 union all select i + 1 from n "
                         "where i < 300000) select count(*) from n;"),
              std::vector<std::string>{"300000"});

    // The game's listing, held up past the limit before it has read its rows.
    ASSERT_EQ(raw.Exec("with recursive n(i) as (select 1 union all select i + 1 from n where "
                       "i < 1000) insert into scores (name, score) select 'Zoe', i from n;"),
              "");
    sqlite3_trace_v2(CDBConnection::Get()->m_db, SQLITE_TRACE_STMT, &HoldUpTheListing, nullptr);
    Rows rows;
    EXPECT_EQ(CapturedStderrOf([&] { rows = CDBConnection::Get()->GetHighscores(); }),
              Report("interrupted", "Kann Highscore nicht ermitteln"));
    EXPECT_EQ(rows, Rows{kErrorRow});
}

TEST_F(CDBConnectionTest, OverlongLibraryTextIsCutToTheReportBuffer)
{
    const std::string longText(2000, 'x');
    const std::string output = CapturedStderrOf(
        [&] { ReportDatabaseError(longText.c_str(), "Kann Highscore nicht schreiben"); });
    // The first buffer keeps 1,023 bytes of "Datenbankfehler: xxx...", leaving no room for
    // the reason in the second one.
    EXPECT_EQ(output, ("Datenbankfehler: " + longText).substr(0, 1023) + "\n");
}

// Leaves root for the unprivileged user "nobody", so that file modes apply; exits the
// (child) process with code 2 when that is not possible.
void DropRootPrivileges()
{
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
    {
        _exit(2);
    }
}

// Whether a child process, having dropped root, sees `path` as not writable.
bool ChildSeesReadOnly(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        DropRootPrivileges();
        _exit(access(path.c_str(), W_OK) == 0 ? 1 : 0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(CDBConnectionTest, InsertIntoReadOnlyFileIsReported)
{
    OpenCleanly();
    InsertCleanly("Anna", 500);
    CDBConnection::Del();
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_folder.c_str(), 0755), 0); // let "nobody" reach the file
    if (!ChildSeesReadOnly(m_path))
    {
        GTEST_SKIP() << "the file stays writable (root that cannot drop its privileges)";
    }

    // The game runs in a child process that, under root, first becomes "nobody".
    const std::string path = m_path;
    EXPECT_EXIT(
        {
            DropRootPrivileges();
            const bool opened = CDBConnection::Get()->Open(path);
            const bool stored = CDBConnection::Get()->InsertScore("Bert", 400);
            _exit(opened && !stored ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^Datenbankfehler: attempt to write a readonly database\n"
        "Fehler: Kann Highscore nicht schreiben\n$");

    EXPECT_EQ(CRawDatabase(m_path).Column("select name from scores;"),
              std::vector<std::string>{"Anna"});
}

TEST_F(CDBConnectionTest, InsertWaitsForAnotherWriterAndSucceeds)
{
    OpenCleanly();
    CRawDatabase other(m_path);
    ASSERT_EQ(other.Exec("begin immediate; insert into scores (name, score) values ('Zoe', 100);"),
              "");

    // The other writer holds its lock for a while, so that the insert meets it, and notes
    // when it lets go.
    std::string commitError;
    std::chrono::steady_clock::time_point committing;
    std::thread committer(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            committing = std::chrono::steady_clock::now();
            commitError = other.Exec("commit;");
        });

    bool stored = false;
    const std::string output =
        CapturedStderrOf([&] { stored = CDBConnection::Get()->InsertScore("Anna", 500); });
    const auto finished = std::chrono::steady_clock::now();
    committer.join();

    EXPECT_TRUE(stored);
    EXPECT_EQ(output, "");
    EXPECT_EQ(commitError, "");
    EXPECT_GE(finished, committing); // the insert waited for the other writer to let go
    EXPECT_EQ(CDBConnection::Get()->GetHighscores(),
              (Rows{{"Anna", ":   0000500"}, {"Zoe", ":   0000100"}}));
}

TEST_F(CDBConnectionTest, OpenRefusesSymbolicLinkAsDatabaseFile)
{
    const std::string existing = m_folder + "/other.txt";
    const std::string text = "Fremde Datei, bitte nicht anfassen.\n";
    std::ofstream(existing) << text;
    const std::string dangling = m_folder + "/not-yet-there.db";

    for (const std::string& target : {existing, dangling})
    {
        SCOPED_TRACE(target);
        std::filesystem::remove(m_path);
        ASSERT_EQ(symlink(target.c_str(), m_path.c_str()), 0);

        bool opened = true;
        EXPECT_EQ(CapturedStderrOf([&] { opened = CDBConnection::Get()->Open(m_path); }),
                  Report("unable to open database file", "SQLite Datenbankfehler"));
        EXPECT_FALSE(opened);
        EXPECT_EQ(CDBConnection::Get()->m_db, nullptr);
        CDBConnection::Del();
    }
    EXPECT_EQ(ReadFile(existing), text);
    EXPECT_FALSE(std::filesystem::exists(dangling));
}
} // namespace
