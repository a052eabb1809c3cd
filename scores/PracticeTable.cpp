// PracticeTable: the statements on the practice record that the game's connection and the
// score keeper both run, inside a transaction that the caller opened with the schema check.
#include "scores/PracticeTable.h"

#include "learn/Learning.h"
#include "learn/PracticeRules.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace PracticeTable
{
namespace
{
// Prepares a statement and owns it until it goes out of scope.
class CStatement
{
public:
    CStatement(sqlite3* db, const char* sql)
    {
        m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool Prepared() const { return m_prepared; }
    bool Bind(int parameter, long long value)
    {
        return m_prepared && sqlite3_bind_int64(m_statement, parameter, value) == SQLITE_OK;
    }
    bool Bind(int parameter, const std::string& text)
    {
        return m_prepared && sqlite3_bind_text(m_statement, parameter, text.c_str(), -1,
                                               SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // The next step: SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_prepared ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    void Reset() { sqlite3_reset(m_statement); }
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_prepared = false;
};

// The sum of two non-negative counts, at most the largest long long.
long long Saturated(long long a, long long b)
{
    return a > LLONG_MAX - b ? LLONG_MAX : a + b;
}

bool BindKey(CStatement& statement, const Row& row)
{
    return statement.Bind(1, row.m_name) && statement.Bind(2, row.m_fact.m_kind) &&
           statement.Bind(3, row.m_fact.m_left) && statement.Bind(4, row.m_fact.m_right);
}

// Writes one row whole with a prepared kPutPractice; false when it fails.
bool PutWith(CStatement& statement, const Row& row)
{
    statement.Reset();
    const PracticeFact& fact = row.m_fact;
    const long long values[] = {row.m_owner,           fact.m_shown,         fact.m_answered,
                                fact.m_fell,           fact.m_totalMs,       fact.m_slowestMs,
                                fact.m_state.m_box,    fact.m_state.m_needs, fact.m_state.m_due,
                                fact.m_state.m_learnt, fact.m_seen,          row.m_stamp};
    bool bound = BindKey(statement, row);
    int parameter = 5;
    for (const long long value : values)
    {
        bound = bound && statement.Bind(parameter++, value);
    }
    return bound && statement.Step() == SQLITE_DONE;
}

// A row's key (its first five columns) as the file holds it, whatever the values' types: a
// number beyond int or text where a number belongs reads as something else in a Row, and
// only the stored values find the row again to delete it.
class CStoredKey
{
public:
    explicit CStoredKey(sqlite3_stmt* statement)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            m_values[column] = sqlite3_value_dup(sqlite3_column_value(statement, column));
        }
    }
    ~CStoredKey()
    {
        for (sqlite3_value* value : m_values)
        {
            sqlite3_value_free(value);
        }
    }
    CStoredKey(CStoredKey&& other) noexcept
    {
        for (int column = 0; column < kColumns; ++column)
        {
            m_values[column] = std::exchange(other.m_values[column], nullptr);
        }
    }
    CStoredKey(const CStoredKey&) = delete;
    CStoredKey& operator=(const CStoredKey&) = delete;
    CStoredKey& operator=(CStoredKey&&) = delete;

    // Deletes the row; false when the statement fails (or a value could not be kept).
    bool Delete(sqlite3* db) const
    {
        CStatement statement(db, ScoreTable::kDeletePracticeRow);
        bool bound = statement.Prepared();
        for (int column = 0; column < kColumns; ++column)
        {
            bound = bound && m_values[column] != nullptr &&
                    sqlite3_bind_value(statement.Get(), column + 1, m_values[column]) == SQLITE_OK;
        }
        return bound && statement.Step() == SQLITE_DONE;
    }

private:
    static constexpr int kColumns = 5; // name, kind, lhs, rhs, owner
    sqlite3_value* m_values[kColumns] = {};
};

// A row's owner and stamp are ones the record can hold.
bool IsSoundRow(const Row& row)
{
    return row.m_owner >= ScoreTable::kNoAccount && row.m_owner <= ScoreTable::kLargestAccount &&
           row.m_stamp >= 1 && row.m_stamp <= ScoreTable::kLargestStamp &&
           PracticeRules::IsSound(row.m_fact);
}

// The rows of one name and kind, the sound ones joined per problem (keyed by its numbers)
// and the keys of the others in `unsound`.
bool ReadJoined(sqlite3* db, const std::string& name, ProblemKind kind,
                std::map<std::pair<int, int>, PracticeFact>& facts,
                std::vector<CStoredKey>& unsound)
{
    CStatement statement(db, ScoreTable::kPracticeRowsOfKind);
    if (!statement.Bind(1, name) || !statement.Bind(2, kind))
    {
        return false;
    }
    int step = statement.Step();
    for (; step == SQLITE_ROW; step = statement.Step())
    {
        const Row row = RowAt(statement.Get());
        if (!IsSoundRow(row))
        {
            unsound.emplace_back(statement.Get());
            continue;
        }
        const std::pair<int, int> key{row.m_fact.m_left, row.m_fact.m_right};
        const auto found = facts.find(key);
        if (found == facts.end())
        {
            facts.emplace(key, row.m_fact);
        }
        else
        {
            found->second = PracticeRules::Joined(found->second, row.m_fact);
        }
    }
    return step == SQLITE_DONE;
}

// Deletes the rows of the keys; false when a statement fails.
bool DeleteAll(sqlite3* db, const std::vector<CStoredKey>& keys)
{
    bool deleted = true;
    for (const CStoredKey& key : keys)
    {
        deleted = key.Delete(db) && deleted;
    }
    return deleted;
}

// The hardest problems first: those that fell most often, then those never answered, then
// those with the longest mean time (whole milliseconds); then by their numbers.
bool Harder(const PracticeFact& a, const PracticeFact& b)
{
    if (a.m_fell != b.m_fell)
    {
        return a.m_fell > b.m_fell;
    }
    if ((a.m_answered == 0) != (b.m_answered == 0))
    {
        return a.m_answered == 0;
    }
    const long long meanA = a.m_totalMs / std::max(a.m_answered, 1LL);
    const long long meanB = b.m_totalMs / std::max(b.m_answered, 1LL);
    if (meanA != meanB)
    {
        return meanA > meanB;
    }
    return std::make_pair(a.m_left, a.m_right) < std::make_pair(b.m_left, b.m_right);
}
} // namespace

Row RowAt(sqlite3_stmt* statement)
{
    // A column that holds no integer (text, a fraction, a blob) is out of every bound, not the
    // number SQLite would make of it.
    const auto number = [statement](int column)
    {
        return sqlite3_column_type(statement, column) == SQLITE_INTEGER
                   ? sqlite3_column_int64(statement, column)
                   : LLONG_MIN;
    };
    // Numbers beyond int are out of every bound; they are kept out of the int fields as such.
    const auto small = [&number](int column)
    {
        const long long value = number(column);
        return value < INT_MIN || value > INT_MAX ? INT_MIN : static_cast<int>(value);
    };
    Row row;
    const unsigned char* name = sqlite3_column_text(statement, 0);
    row.m_name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    const long long kind = number(1);
    row.m_fact.m_kind =
        kind >= PK_PLUS && kind <= PK_DIVIDE ? static_cast<ProblemKind>(kind) : PK_PLUS;
    row.m_fact.m_left = kind >= PK_PLUS && kind <= PK_DIVIDE ? small(2) : INT_MIN;
    row.m_fact.m_right = small(3);
    row.m_owner = number(4);
    row.m_fact.m_shown = number(5);
    row.m_fact.m_answered = number(6);
    row.m_fact.m_fell = number(7);
    row.m_fact.m_totalMs = number(8);
    row.m_fact.m_slowestMs = number(9);
    row.m_fact.m_state.m_box = small(10);
    row.m_fact.m_state.m_needs = small(11);
    row.m_fact.m_state.m_due = number(12);
    row.m_fact.m_state.m_learnt = number(13);
    row.m_fact.m_state.m_recorded = true;
    row.m_fact.m_seen = number(14);
    row.m_stamp = number(15);
    return row;
}

bool Put(sqlite3* db, const Row& row)
{
    CStatement statement(db, ScoreTable::kPutPractice);
    return PutWith(statement, row);
}

bool Store(sqlite3* db, long long owner, const std::string& name,
           const std::vector<PracticeFact>& facts, long long now)
{
    CStatement stampStatement(db, ScoreTable::kNextPracticeStamp);
    if (!stampStatement.Bind(1, owner) || !stampStatement.Bind(2, ScoreTable::kLargestStamp) ||
        stampStatement.Step() != SQLITE_ROW)
    {
        return false;
    }
    const long long stamp =
        std::min(sqlite3_column_int64(stampStatement.Get(), 0), ScoreTable::kLargestStamp);
    CStatement rows(db, ScoreTable::kPracticeRowsOfProblem);
    CStatement put(db, ScoreTable::kPutPractice);
    if (!rows.Prepared() || !put.Prepared())
    {
        return false;
    }
    for (const PracticeFact& fact : facts)
    {
        Row kept;
        kept.m_name = name;
        kept.m_owner = owner;
        kept.m_stamp = stamp;
        kept.m_fact.m_kind = fact.m_kind;
        kept.m_fact.m_left = fact.m_left;
        kept.m_fact.m_right = fact.m_right;
        // The account's own row grows; a new one starts from the state the problem last had.
        bool own = false;
        bool stateTaken = false;
        std::vector<CStoredKey> unsound;
        rows.Reset();
        if (!BindKey(rows, kept))
        {
            return false;
        }
        int step = rows.Step();
        for (; step == SQLITE_ROW; step = rows.Step())
        {
            const Row row = RowAt(rows.Get());
            if (!IsSoundRow(row))
            {
                unsound.emplace_back(rows.Get());
            }
            else if (row.m_owner == owner)
            {
                kept.m_fact = row.m_fact;
                own = true;
            }
            else if (!own && !stateTaken)
            {
                kept.m_fact.m_state = row.m_fact.m_state;
                stateTaken = true;
            }
        }
        if (step != SQLITE_DONE || !DeleteAll(db, unsound))
        {
            return false;
        }
        kept.m_fact = PracticeRules::Added(kept.m_fact, fact, now);
        if (!PutWith(put, kept))
        {
            return false;
        }
    }
    return true;
}

bool Prune(sqlite3* db, long long owner, int limit, bool othersToo)
{
    // Counted no further than the step beyond the limit, so that a huge table costs no more
    // than a small one: what is left beyond goes at the next request.
    CStatement count(db, ScoreTable::kCountAccountRows);
    if (!count.Bind(1, owner) || !count.Bind(2, static_cast<long long>(limit) + kPruneStep) ||
        count.Step() != SQLITE_ROW)
    {
        return false;
    }
    const long long counted = sqlite3_column_int64(count.Get(), 0);
    if (counted > limit)
    {
        // Beyond the limit and a whole step: no record a game keeps, so the step goes in
        // the order of the key, and the rest at the next request.
        const bool huge = counted >= static_cast<long long>(limit) + kPruneStep;
        CStatement prune(db, huge ? ScoreTable::kCutAccount : ScoreTable::kPruneAccount);
        if (!prune.Bind(1, owner) || !prune.Bind(2, counted - limit) || prune.Step() != SQLITE_DONE)
        {
            return false;
        }
        if (huge)
        {
            return true;
        }
    }
    if (!othersToo)
    {
        return true;
    }
    CStatement others(db, ScoreTable::kForeignAccountRows);
    if (!others.Bind(1, owner) || !others.Bind(2, owner) || !others.Bind(3, kPruneStep))
    {
        return false;
    }
    std::vector<CStoredKey> foreign;
    int step = others.Step();
    for (; step == SQLITE_ROW; step = others.Step())
    {
        foreign.emplace_back(others.Get());
    }
    return step == SQLITE_DONE && DeleteAll(db, foreign);
}

bool Read(sqlite3* db, const std::string& name, ProblemKind kind, int range, long long since,
          bool removeUnsound, PracticeTotals& totals)
{
    std::map<std::pair<int, int>, PracticeFact> facts;
    std::vector<CStoredKey> unsound;
    if (!ReadJoined(db, name, kind, facts, unsound))
    {
        return false;
    }
    if (removeUnsound)
    {
        DeleteAll(db, unsound); // a row that stays is skipped again at the next read
    }
    for (const auto& entry : facts)
    {
        const PracticeFact& fact = entry.second;
        ++totals.m_facts;
        totals.m_shown = Saturated(totals.m_shown, fact.m_shown);
        totals.m_answered = Saturated(totals.m_answered, fact.m_answered);
        totals.m_fell = Saturated(totals.m_fell, fact.m_fell);
        totals.m_totalMs = Saturated(totals.m_totalMs, fact.m_totalMs);
        int row = 0;
        int column = 0;
        PracticeRules::TableNumbers(fact, row, column);
        if (row > range || column > range)
        {
            continue;
        }
        totals.m_listed.push_back(fact);
        const LearningState state = Learning::StateOf(fact);
        if (since > 0 && Learning::IsKnown(state) && state.m_learnt >= since)
        {
            ++totals.m_learntSince;
        }
    }
    const auto listed = static_cast<std::size_t>(PracticeRules::kMostListed);
    std::sort(totals.m_listed.begin(), totals.m_listed.end(), Harder);
    if (totals.m_listed.size() > listed)
    {
        totals.m_listed.resize(listed);
    }
    return true;
}

bool ReadKind(sqlite3* db, const std::string& name, ProblemKind kind,
              std::vector<PracticeFact>& facts)
{
    std::map<std::pair<int, int>, PracticeFact> joined;
    std::vector<CStoredKey> unsound;
    if (!ReadJoined(db, name, kind, joined, unsound))
    {
        return false;
    }
    for (const auto& entry : joined)
    {
        facts.push_back(entry.second);
    }
    return true;
}

namespace
{
// A row of kEarlierPracticeRows (name, kind, lhs, rhs, shown, answered, fell, total_ms,
// slowest_ms, stamp) with the state its counts speak for; false for a row to skip.
bool EarlierRowAt(sqlite3_stmt* statement, Row& row)
{
    const auto number = [statement](int column) { return sqlite3_column_int64(statement, column); };
    const unsigned char* name = sqlite3_column_text(statement, 0);
    row.m_name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    row.m_owner = ScoreTable::kNoAccount;
    row.m_stamp = std::clamp(number(9), 1LL, ScoreTable::kLargestStamp);
    const long long values[] = {number(1), number(2), number(3)};
    if (values[0] < PK_PLUS || values[0] > PK_DIVIDE || values[1] < 0 || values[1] > INT_MAX ||
        values[2] < 0 || values[2] > INT_MAX)
    {
        return false;
    }
    PracticeFact& fact = row.m_fact;
    fact.m_kind = static_cast<ProblemKind>(values[0]);
    fact.m_left = static_cast<int>(values[1]);
    fact.m_right = static_cast<int>(values[2]);
    fact.m_shown = number(4);
    fact.m_answered = number(5);
    fact.m_fell = number(6);
    fact.m_totalMs = number(7);
    fact.m_slowestMs = number(8);
    if (!PracticeRules::IsSound(fact))
    {
        return false;
    }
    fact.m_state = Learning::FromCounts(fact);
    return true;
}
} // namespace

bool MoveEarlierRows(sqlite3* db, std::string& error)
{
    std::vector<Row> rows;
    {
        CStatement earlier(db, ScoreTable::kEarlierPracticeRows);
        int step = earlier.Step();
        for (; step == SQLITE_ROW; step = earlier.Step())
        {
            Row row;
            if (EarlierRowAt(earlier.Get(), row))
            {
                rows.push_back(row);
            }
        }
        if (step != SQLITE_DONE)
        {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    if (sqlite3_exec(db, "drop table practice;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, ScoreTable::kCreatePractice, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg(db);
        return false;
    }
    CStatement put(db, ScoreTable::kPutPractice);
    for (const Row& row : rows)
    {
        if (!PutWith(put, row))
        {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

namespace
{
// Every row of the record, its columns in ScoreTable's order.
constexpr const char* kAllPracticeRows =
    "select name, kind, lhs, rhs, owner, shown, answered, fell, total_ms, slowest_ms, box, "
    "needs, due, learnt, seen, stamp from practice;";

// The row's first column is text and every other of its `columns` an integer, as the game
// writes them.
bool HasGameTypes(sqlite3_stmt* statement, int columns)
{
    if (sqlite3_column_type(statement, 0) != SQLITE_TEXT)
    {
        return false;
    }
    for (int column = 1; column < columns; ++column)
    {
        if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool ReadSoundRows(sqlite3* db, bool earlier, std::size_t limit, std::vector<Row>& rows,
                   long long& unsound, long long& beyond)
{
    rows.clear();
    unsound = 0;
    beyond = 0;
    // A heap whose first row has the lowest stamp kept: a later row takes its place.
    const auto later = [](const Row& a, const Row& b) { return a.m_stamp > b.m_stamp; };
    CStatement statement(db, earlier ? ScoreTable::kEarlierPracticeRows : kAllPracticeRows);
    const int columns = earlier ? 10 : 16;
    int step = statement.Step();
    for (; step == SQLITE_ROW; step = statement.Step())
    {
        Row row;
        bool sound = HasGameTypes(statement.Get(), columns);
        if (sound && earlier)
        {
            sound = EarlierRowAt(statement.Get(), row);
        }
        else if (sound)
        {
            row = RowAt(statement.Get());
            sound = IsSoundRow(row);
        }
        if (!sound)
        {
            ++unsound;
        }
        else if (rows.size() < limit)
        {
            rows.push_back(std::move(row));
            std::push_heap(rows.begin(), rows.end(), later);
        }
        else
        {
            ++beyond;
            if (limit > 0 && row.m_stamp > rows.front().m_stamp)
            {
                std::pop_heap(rows.begin(), rows.end(), later);
                rows.back() = std::move(row);
                std::push_heap(rows.begin(), rows.end(), later);
            }
        }
    }
    return step == SQLITE_DONE;
}

namespace
{
// The overview's order: the most recently practised first, then by the name's bytes.
bool PractisedLater(const OverviewRow& a, const OverviewRow& b)
{
    return a.m_seen != b.m_seen ? a.m_seen > b.m_seen : a.m_name < b.m_name;
}

// Keeps the first `most` rows of the overview's order, sorted.
void KeepFirst(std::vector<OverviewRow>& rows, std::size_t most)
{
    const std::size_t kept = std::min(rows.size(), most);
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end(),
                      PractisedLater);
    rows.resize(kept);
}

// Counts a problem (its rows joined) in its name's row by its colour.
void CountProblem(OverviewRow& row, const PracticeFact& problem)
{
    MasteryCounts& counts = row.m_kinds[problem.m_kind];
    switch (Learning::MasteryOf(problem))
    {
    case Learning::MASTERY_QUICK:
        ++counts.m_quick;
        break;
    case Learning::MASTERY_SLOW:
        ++counts.m_slow;
        break;
    case Learning::MASTERY_PRACTISE:
        ++counts.m_practise;
        break;
    case Learning::MASTERY_NOT_MET:
        break;
    }
}

bool SameProblem(const PracticeFact& a, const PracticeFact& b)
{
    return a.m_kind == b.m_kind && a.m_left == b.m_left && a.m_right == b.m_right;
}
} // namespace

bool ReadOverview(sqlite3* db, int most, std::vector<OverviewRow>& rows)
{
    rows.clear();
    const std::size_t kept = static_cast<std::size_t>(std::max(most, 0));
    CStatement statement(db, ScoreTable::kPracticeRowsByName);
    // The rows come name by name, each problem's rows together: the name being read and the
    // problem being joined.
    OverviewRow name;
    PracticeFact problem;
    bool reading = false;
    const auto finishName = [&]()
    {
        if (!reading)
        {
            return;
        }
        CountProblem(name, problem);
        rows.push_back(std::move(name));
        name = OverviewRow();
        reading = false;
        if (rows.size() > 2 * kept)
        {
            KeepFirst(rows, kept);
        }
    };
    int step = statement.Step();
    for (; step == SQLITE_ROW; step = statement.Step())
    {
        const Row row = RowAt(statement.Get());
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement.Get(), 0));
        if (!IsSoundRow(row) || bytes != row.m_name.size() ||
            row.m_name.size() > ScoreText::kLongestTypedName)
        {
            continue;
        }
        if (reading && row.m_name != name.m_name)
        {
            finishName();
        }
        if (reading && SameProblem(problem, row.m_fact))
        {
            problem = PracticeRules::Joined(problem, row.m_fact);
        }
        else
        {
            if (reading)
            {
                CountProblem(name, problem);
            }
            problem = row.m_fact;
        }
        name.m_name = row.m_name;
        name.m_seen = std::max(name.m_seen, row.m_fact.m_seen);
        reading = true;
    }
    finishName();
    KeepFirst(rows, kept);
    if (step != SQLITE_DONE)
    {
        rows.clear();
        return false;
    }
    return true;
}
} // namespace PracticeTable
