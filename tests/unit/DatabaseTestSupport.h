// Shared helpers of the database tests (the game's connection, the fault cases, the score
// keeper): the two report lines of a database failure, what an action wrote to stderr, a
// file's bytes, SQL run and the first column of a statement's rows read on a connection of
// the test's own, and a database in write-ahead-log mode as an earlier version of the game
// left it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The two report lines of a database failure as they must appear on stderr.
inline std::string Report(const std::string& libraryText, const std::string& reason)
{
    return "Datenbankfehler: " + libraryText + "\nFehler: " + reason + "\n";
}

// Runs `action` and returns what it wrote to stderr.
template <typename Action> std::string CapturedStderrOf(Action action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs SQL on a connection of the test's own to the file at `path`; the library's error
// text, empty on success.
inline std::string ExecSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    return text;
}

// The first column of every result row of a statement, as text ("NULL" for a null).
inline std::vector<std::string> SqlColumn(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> values;
    char* error = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** row, char**)
        {
            static_cast<std::vector<std::string>*>(out)->push_back(row[0] ? row[0] : "NULL");
            return 0;
        },
        &values, &error);
    EXPECT_EQ(error, nullptr) << error;
    sqlite3_free(error);
    return values;
}

// Makes the database at path as the earlier, write-ahead-logging version of the game left
// it: the log and index kept on close, one row (Olga, 700) still in the log. Returns whether
// that worked.
inline bool MakeEarlierWriteAheadLogDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    {
        sqlite3_close(db);
        return false;
    }
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    const int result = sqlite3_exec(
        db,
        "pragma journal_mode = wal; pragma wal_autocheckpoint = 0; create table scores (id "
        "INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0); insert into scores (name, "
        "score) values ('Olga', 700);",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return result == SQLITE_OK;
}
