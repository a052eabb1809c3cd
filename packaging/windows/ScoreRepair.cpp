// ScoreRepair: the examination of a copy of the score database and the building of a fresh
// one from it (see ScoreRepair.h).
#include "ScoreRepair.h"

#include "scores/ScoreSchema.h"
#include "scores/ScoreTable.h"

#include <sqlite3.h>

namespace
{
constexpr const char* kSchema = "select type, name, sql from sqlite_schema;";

// A name out of the file, fit for the report: letters, digits and '_' only, and short.
std::string Printable(const unsigned char* text)
{
    constexpr std::size_t kMaxShown = 40;
    std::string shown;
    for (const unsigned char* c = text; c != nullptr && *c != '\0' && shown.size() < kMaxShown; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '_';
        shown.push_back(plain ? static_cast<char>(*c) : '?');
    }
    return shown;
}

std::string Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool IsKnownTable(const std::string& type, const std::string& name, const std::string& sql)
{
    for (const ScoreTable::KnownTable& table : ScoreTable::kKnownTables)
    {
        if (type == table.m_type && name == table.m_name &&
            ScoreSchema::SameDefinition(sql.c_str(), table.m_definition))
        {
            return true;
        }
    }
    return false;
}

// Opens a file of the helper's own, read as untrusted.
sqlite3* OpenUntrusted(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK)
    {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

// The first row of PRAGMA quick_check, or SQLite's text when it cannot run.
std::string QuickCheck(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
    {
        result = Text(statement, 0);
    }
    else
    {
        result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return result;
}
} // namespace

namespace ScoreRepair
{
Examination Examine(const std::string& copy, bool writeAheadLog)
{
    Examination result;
    sqlite3* db = OpenUntrusted(copy);
    if (db == nullptr)
    {
        result.findings.push_back("scores.db cannot be opened as a database");
        return result;
    }
    {
        const ScoreSchema::CStatementBound bound(db, kStepLimitMs);
        const std::string check = QuickCheck(db);
        if (check != "ok")
        {
            result.findings.push_back(
                "scores.db fails its quick check: " +
                Printable(reinterpret_cast<const unsigned char*>(check.substr(0, 60).c_str())));
            sqlite3_close(db);
            return result;
        }
        result.state = State::Sound;
        sqlite3_stmt* statement = nullptr;
        int step = sqlite3_prepare_v2(db, kSchema, -1, &statement, nullptr);
        while (step == SQLITE_OK || step == SQLITE_ROW)
        {
            step = sqlite3_step(statement);
            if (step == SQLITE_ROW &&
                !IsKnownTable(Text(statement, 0), Text(statement, 1), Text(statement, 2)))
            {
                result.state = State::NeedsRebuild;
                result.findings.push_back("scores.db held a " +
                                          Printable(sqlite3_column_text(statement, 0)) + " '" +
                                          Printable(sqlite3_column_text(statement, 1)) +
                                          "' that is not the game's: removed");
            }
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
        {
            result.state = State::Broken;
            result.findings.push_back(std::string("the schema of scores.db cannot be read: ") +
                                      sqlite3_errmsg(db));
        }
    }
    sqlite3_close(db);
    if (result.state != State::Broken && !writeAheadLog)
    {
        result.state = State::NeedsRebuild;
        result.findings.push_back("scores.db was not in write-ahead-log mode: restored");
    }
    return result;
}

bool Build(const std::string& fresh, const std::string& old, std::vector<std::string>& report,
           std::string& error)
{
    sqlite3* db = OpenUntrusted(fresh);
    if (db == nullptr)
    {
        error = "the fresh database cannot be opened";
        return false;
    }
    bool built = true;
    {
        const ScoreSchema::CStatementBound bound(db, kStepLimitMs);
        built = ScoreSchema::Check(db, error);
        sqlite3_stmt* attach = nullptr;
        if (built)
        {
            built =
                sqlite3_prepare_v2(db, "attach ?1 as old;", -1, &attach, nullptr) == SQLITE_OK &&
                sqlite3_bind_text(attach, 1, old.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_step(attach) == SQLITE_DONE;
            sqlite3_finalize(attach);
            for (const ScoreTable::KnownTable& table : ScoreTable::kKnownTables)
            {
                if (!built)
                {
                    break;
                }
                if (std::string(table.m_type) != "table")
                {
                    continue;
                }
                // Only a real table exactly as the game defines it; reading it runs none of
                // the file's triggers and none of its views.
                sqlite3_stmt* find = nullptr;
                built = sqlite3_prepare_v2(db,
                                           "select sql from old.sqlite_schema where type = "
                                           "'table' and name = ?1;",
                                           -1, &find, nullptr) == SQLITE_OK &&
                        sqlite3_bind_text(find, 1, table.m_name, -1, SQLITE_STATIC) == SQLITE_OK;
                const bool real =
                    built && sqlite3_step(find) == SQLITE_ROW &&
                    ScoreSchema::SameDefinition(Text(find, 0).c_str(), table.m_definition);
                sqlite3_finalize(find);
                if (!real)
                {
                    continue;
                }
                const std::string copy = std::string("insert into main.") + table.m_name +
                                         " select * from old." + table.m_name + ";";
                built = sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
                if (built)
                {
                    report.push_back(std::to_string(sqlite3_changes(db)) + " rows of " +
                                     table.m_name + " kept");
                }
            }
            if (built)
            {
                built = sqlite3_exec(db, "detach old;", nullptr, nullptr, nullptr) == SQLITE_OK;
            }
        }
        if (!built && error.empty())
        {
            error = sqlite3_errmsg(db);
        }
    }
    if (sqlite3_close(db) != SQLITE_OK && built)
    {
        error = "the fresh database cannot be closed";
        built = false;
    }
    return built;
}
} // namespace ScoreRepair
