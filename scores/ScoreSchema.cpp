// ScoreSchema: the schema check of the score database (every entry of sqlite_schema compared
// with the known tables, white space aside) and the bound on a request's statements.
#include "scores/ScoreSchema.h"

#include "scores/PracticeTable.h"
#include "scores/ScoreTable.h"

#include <cstddef>
#include <vector>

namespace ScoreSchema
{
const char* const kUnexpectedSchema =
    "unexpected database schema: only the tables of Quorbel are used";

namespace
{
// How many virtual machine steps pass between two looks at the clock.
constexpr int kProgressSteps = 1000;

constexpr const char* kSchema = "select type, name, sql from sqlite_schema;";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsSeparator(char c)
{
    return c == '(' || c == ')' || c == ',';
}

// A definition with each run of white space made one space, none beside a bracket or a
// comma, and a trailing semicolon dropped: a definition that differs in white space only
// is the same.
std::string Normalized(const char* sql)
{
    std::string result;
    bool blank = false;
    for (const char* c = sql; *c != '\0'; ++c)
    {
        if (IsBlank(*c))
        {
            blank = true;
            continue;
        }
        if (blank && !result.empty() && !IsSeparator(result.back()) && !IsSeparator(*c))
        {
            result.push_back(' ');
        }
        blank = false;
        result.push_back(*c);
    }
    if (!result.empty() && result.back() == ';')
    {
        result.pop_back();
    }
    return result;
}

std::string Column(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
} // namespace

bool SameDefinition(const char* sql, const char* definition)
{
    return Normalized(sql) == Normalized(definition);
}

bool Check(sqlite3* db, std::string& error)
{
    constexpr std::size_t kKnown =
        sizeof(ScoreTable::kKnownTables) / sizeof(ScoreTable::kKnownTables[0]);
    std::vector<bool> present(kKnown, false);
    bool unexpected = false;
    bool earlierPractice = false;
    sqlite3_stmt* statement = nullptr;
    int step = sqlite3_prepare_v2(db, kSchema, -1, &statement, nullptr);
    while (step == SQLITE_OK || step == SQLITE_ROW)
    {
        step = sqlite3_step(statement);
        if (step != SQLITE_ROW)
        {
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < kKnown; ++i)
        {
            const ScoreTable::KnownTable& table = ScoreTable::kKnownTables[i];
            if (!present[i] && Column(statement, 0) == table.m_type &&
                Column(statement, 1) == table.m_name &&
                SameDefinition(Column(statement, 2).c_str(), table.m_definition))
            {
                present[i] = true;
                known = true;
                break;
            }
        }
        if (!known && !earlierPractice && Column(statement, 0) == "table" &&
            Column(statement, 1) == "practice" &&
            SameDefinition(Column(statement, 2).c_str(), ScoreTable::kEarlierPractice))
        {
            earlierPractice = true;
            known = true;
        }
        unexpected = unexpected || !known;
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (unexpected)
    {
        error = kUnexpectedSchema;
        return false;
    }
    // An earlier version's practice table gives its rows to the record that replaces it.
    if (earlierPractice && !PracticeTable::MoveEarlierRows(db, error))
    {
        return false;
    }
    for (std::size_t i = 0; i < kKnown; ++i)
    {
        if (!present[i] && sqlite3_exec(db, ScoreTable::kKnownTables[i].m_create, nullptr, nullptr,
                                        nullptr) != SQLITE_OK)
        {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

CStatementBound::CStatementBound(sqlite3* db, int limitMs)
    : m_db(db), m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs))
{
    sqlite3_progress_handler(m_db, kProgressSteps, &CStatementBound::Expired, this);
}

CStatementBound::~CStatementBound()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int CStatementBound::Expired(void* bound)
{
    return std::chrono::steady_clock::now() > static_cast<CStatementBound*>(bound)->m_deadline ? 1
                                                                                               : 0;
}
} // namespace ScoreSchema
