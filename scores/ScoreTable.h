// The score table's SQL that both ways to the database speak: the game's own connection and
// the score keeper make the same table and store a game with the same statement.
#pragma once

namespace ScoreTable
{
// Makes the table in an empty database; leaves an existing one alone.
constexpr const char* kCreateTable = "create table if not exists scores (id INTEGER PRIMARY "
                                     "KEY, name TEXT, score INTEGER DEFAULT 0);";
// Stores one game: the name and the score bound as parameters 1 and 2.
constexpr const char* kInsertScore = "insert into scores (name, score) values (?, ?);";
} // namespace ScoreTable
