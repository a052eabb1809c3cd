// The first column of every result row of a statement, as text ("NULL" for a null), read on
// a connection of the test's own: how the database tests look at what the game stored.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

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
