// The score database's SQL that both ways to it speak: the game's own connection and the
// score keeper make the same tables and store a game with the same statement.
#pragma once

namespace ScoreTable
{
// Makes the table in an empty database; leaves an existing one alone.
constexpr const char* kCreateTable = "create table if not exists scores (id INTEGER PRIMARY "
                                     "KEY, name TEXT, score INTEGER DEFAULT 0);";
// Stores one game: the name and the score bound as parameters 1 and 2.
constexpr const char* kInsertScore = "insert into scores (name, score) values (?, ?);";

// A table the database may hold: its name, its definition as SQLite keeps it (white space
// aside) and the statement that makes it where it is missing.
struct KnownTable
{
    const char* m_name;
    const char* m_definition;
    const char* m_create;
};

// Every table of the database, and nothing else may be in it.
constexpr KnownTable kKnownTables[] = {
    {"scores", "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0)",
     kCreateTable},
};
} // namespace ScoreTable
