// CDBConnection, the keeper way (the installed Linux game, built with QUORBEL_SCORE_KEEPER):
// the game holds no connection and no descriptor of the score files. Each operation is one
// request to the score keeper (keeper/), which alone opens the database, as the player's
// process with the games group. The keeper's exit code tells which report the direct way
// (CDBConnection.cpp) would make, and its message is SQLite's own text, so every report
// reads the same. A keeper that cannot be started, dies or gives no answer in time is a
// failure of the same operation, with its own text in place of SQLite's.
#include "scores/CDBConnection.h"

#include "keeper/ScoreKeeper.h"
#include "learn/PracticeRules.h"
#include "scores/DatabaseError.h"
#include "scores/KeeperCall.h"
#include "scores/ScorePath.h"
#include "scores/ScoreTable.h"
#include "scores/ScoreText.h"

#include <algorithm>
#include <cstdlib>

#ifndef QUORBEL_SCORE_KEEPER_PROGRAM
#error "QUORBEL_SCORE_KEEPER_PROGRAM must name the installed score keeper"
#endif

namespace
{
constexpr const char* kKeeper = QUORBEL_SCORE_KEEPER_PROGRAM;
// The keeper waits up to 5 s for another game's write; the game waits for the keeper this
// long before it kills it.
constexpr int kKeeperTimeoutMs = 10000;
constexpr std::size_t kBestCount = 3;

const CDBConnection::Row kErrorRow{"Keine Highscore Anzeige!", "Fehler"};

// One request to the keeper. Returns its exit code for a served request or a database
// failure, with its answer in `answer` (a failure's message without its end of line);
// otherwise KeeperCall::kNoAnswer with the reason in `answer`.
int Ask(const std::vector<std::string>& words, std::string& answer)
{
    const int code = KeeperCall::Run(kKeeper, words, kKeeperTimeoutMs, answer);
    if (code == ScoreKeeper::KEEPER_DONE || code == KeeperCall::kNoAnswer)
    {
        return code;
    }
    if (!answer.empty() && answer.back() == '\n')
    {
        answer.pop_back();
    }
    if (code == ScoreKeeper::KEEPER_NO_DATABASE || code == ScoreKeeper::KEEPER_DATABASE_FAULT)
    {
        return code;
    }
    answer = std::string("score keeper ") + kKeeper + " refused the request (exit code " +
             std::to_string(code) + "): " + answer;
    return KeeperCall::kNoAnswer;
}
// True when the keeper could not store because another keeper held the database's lock
// for longer than it waits (SQLite's text for a busy database).
bool IsLocked(const std::string& answer)
{
    return answer == "database is locked";
}

// The tab-separated numbers of one line of the keeper's answer, from `start` on; `start`
// moves past the line.
std::vector<long long> NumbersOfLine(const std::string& answer, std::size_t& start)
{
    const std::size_t end = std::min(answer.find('\n', start), answer.size());
    std::vector<long long> numbers;
    const char* text = answer.c_str() + start;
    const char* const stop = answer.c_str() + end;
    while (text < stop)
    {
        char* next = nullptr;
        numbers.push_back(std::strtoll(text, &next, 10));
        if (next == text)
        {
            break;
        }
        text = next + 1;
    }
    start = end + 1;
    return numbers;
}

// A problem and its counts from a line of the keeper's answer: left, right, shown,
// answered, fell.
PracticeFact FactOfLine(ProblemKind kind, const std::vector<long long>& line)
{
    PracticeFact fact;
    fact.m_kind = kind;
    fact.m_left = static_cast<int>(line[0]);
    fact.m_right = static_cast<int>(line[1]);
    fact.m_shown = line[2];
    fact.m_answered = line[3];
    fact.m_fell = line[4];
    return fact;
}

// A learning state from four fields of a line from `first` on: box, needs, due, learnt.
LearningState StateOfLine(const std::vector<long long>& line, std::size_t first)
{
    LearningState state;
    state.m_box = static_cast<int>(line[first]);
    state.m_needs = static_cast<int>(line[first + 1]);
    state.m_due = line[first + 2];
    state.m_learnt = line[first + 3];
    state.m_recorded = true;
    return state;
}

// One name's row from a line of the keeper's overview: its last practice, three counts for
// each kind, then the name (which holds no tab). False for a line of another form.
bool OverviewRowOfLine(const std::string& line, OverviewRow& row)
{
    constexpr std::size_t kNumbers = 13;
    std::vector<long long> numbers;
    std::size_t start = 0;
    while (numbers.size() < kNumbers)
    {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos || tab == start)
        {
            return false;
        }
        const std::string field = line.substr(start, tab - start);
        char* end = nullptr;
        numbers.push_back(std::strtoll(field.c_str(), &end, 10));
        if (*end != '\0')
        {
            return false;
        }
        start = tab + 1;
    }
    row.m_seen = numbers[0];
    for (std::size_t kind = 0; kind < row.m_kinds.size(); ++kind)
    {
        row.m_kinds[kind].m_quick = static_cast<int>(numbers[1 + 3 * kind]);
        row.m_kinds[kind].m_slow = static_cast<int>(numbers[2 + 3 * kind]);
        row.m_kinds[kind].m_practise = static_cast<int>(numbers[3 + 3 * kind]);
    }
    row.m_name = line.substr(start);
    return true;
}
} // namespace

CDBConnection::~CDBConnection()
{
    m_rows.clear();
}

bool CDBConnection::Open(const std::string& /*path*/)
{
    // The keeper serves the database of this build's application-data folder, the one
    // `path` names too; it takes no path from the game.
    std::string answer;
    const int code = Ask({"check"}, answer);
    m_keeperOpened = code == ScoreKeeper::KEEPER_DONE || code == ScoreKeeper::KEEPER_DATABASE_FAULT;
    if (code == ScoreKeeper::KEEPER_DATABASE_FAULT)
    {
        ReportDatabaseError(answer.c_str(), "Kann Datenbanktabelle nicht anlegen");
    }
    else if (!m_keeperOpened)
    {
        ReportDatabaseError(answer.c_str(), "SQLite Datenbankfehler");
    }
    return m_keeperOpened;
}

bool CDBConnection::InsertScore(std::string name, int score)
{
    m_busy = false;
    if (!m_keeperOpened)
    {
        return false;
    }
    std::string answer;
    if (Ask({"store", ScoreText::SanitizeName(name), std::to_string(score)}, answer) !=
        ScoreKeeper::KEEPER_DONE)
    {
        m_busy = IsLocked(answer);
        ReportDatabaseError(answer.c_str(), "Kann Highscore nicht schreiben");
        return false;
    }
    ScorePath::Persist();
    return true;
}

std::vector<CDBConnection::Row> CDBConnection::GetHighscores()
{
    m_rows.clear();
    std::string answer;
    if (!m_keeperOpened)
    {
        m_rows.push_back(kErrorRow);
    }
    else if (Ask({"list", std::to_string(kBestCount)}, answer) != ScoreKeeper::KEEPER_DONE)
    {
        ReportDatabaseError(answer.c_str(), "Kann Highscore nicht ermitteln");
        m_rows.push_back(kErrorRow);
    }
    else
    {
        // One "<score>\t<name>" line per game, best first.
        std::size_t start = 0;
        while (start < answer.size() && m_rows.size() < kBestCount)
        {
            const std::size_t end = std::min(answer.find('\n', start), answer.size());
            const std::string line = answer.substr(start, end - start);
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos)
            {
                m_rows.push_back(
                    ScoreText::FormatRow(line.c_str() + tab + 1, line.substr(0, tab).c_str()));
            }
            start = end + 1;
        }
    }
    return m_rows;
}

bool CDBConnection::StorePractice(std::string name, const std::vector<PracticeFact>& facts)
{
    m_busy = false;
    name = ScoreText::SanitizeName(name);
    if (!m_keeperOpened || name == ScoreText::kNoName || facts.empty())
    {
        return false;
    }
    std::vector<std::string> words{"practice", name};
    for (const PracticeFact& fact : facts)
    {
        words.push_back(PracticeRules::ToWord(fact));
    }
    std::string answer;
    if (Ask(words, answer) != ScoreKeeper::KEEPER_DONE)
    {
        m_busy = IsLocked(answer);
        ReportDatabaseError(answer.c_str(), "Kann Lernstand nicht schreiben");
        return false;
    }
    ScorePath::Persist();
    return true;
}

bool CDBConnection::GetPractice(std::string name, ProblemKind kind, int range,
                                PracticeTotals& totals, long long since)
{
    totals = PracticeTotals();
    if (!m_keeperOpened)
    {
        return false;
    }
    std::string answer;
    if (Ask({"lernstand", ScoreText::SanitizeName(name), std::to_string(kind),
             std::to_string(range), std::to_string(std::max(since, 0LL))},
            answer) != ScoreKeeper::KEEPER_DONE)
    {
        ReportDatabaseError(answer.c_str(), "Kann Lernstand nicht lesen");
        return false;
    }
    // The totals first, then one line a problem, each with its state.
    constexpr std::size_t kTotalsFields = 6;
    constexpr std::size_t kFactFields = 11;
    std::size_t start = 0;
    const std::vector<long long> sums = NumbersOfLine(answer, start);
    if (sums.size() == kTotalsFields)
    {
        totals.m_facts = sums[0];
        totals.m_shown = sums[1];
        totals.m_answered = sums[2];
        totals.m_fell = sums[3];
        totals.m_totalMs = sums[4];
        totals.m_learntSince = sums[5];
    }
    while (start < answer.size() &&
           totals.m_listed.size() < static_cast<std::size_t>(PracticeRules::kMostListed))
    {
        const std::vector<long long> line = NumbersOfLine(answer, start);
        if (line.size() != kFactFields)
        {
            continue;
        }
        PracticeFact fact = FactOfLine(kind, line);
        fact.m_totalMs = line[5];
        fact.m_slowestMs = line[6];
        fact.m_state = StateOfLine(line, 7);
        totals.m_listed.push_back(fact);
    }
    return true;
}

bool CDBConnection::GetLearning(std::string name, ProblemKind kind,
                                std::vector<PracticeFact>& facts)
{
    facts.clear();
    if (!m_keeperOpened)
    {
        return false;
    }
    std::string answer;
    if (Ask({"learning", ScoreText::SanitizeName(name), std::to_string(kind)}, answer) !=
        ScoreKeeper::KEEPER_DONE)
    {
        ReportDatabaseError(answer.c_str(), "Kann Lernstand nicht lesen");
        return false;
    }
    constexpr std::size_t kFactFields = 9;
    std::size_t start = 0;
    while (start < answer.size())
    {
        const std::vector<long long> line = NumbersOfLine(answer, start);
        if (line.size() == kFactFields)
        {
            PracticeFact fact = FactOfLine(kind, line);
            fact.m_state = StateOfLine(line, 5);
            facts.push_back(fact);
        }
    }
    return true;
}

bool CDBConnection::ClearAll()
{
    // Only root empties the installed game's tables, with the keeper's clear request.
    std::string answer;
    if (!m_keeperOpened || Ask({"clear"}, answer) != ScoreKeeper::KEEPER_DONE)
    {
        ReportDatabaseError(answer.c_str(), "Kann Spieldaten nicht leeren");
        return false;
    }
    return true;
}

bool CDBConnection::GetOverview(std::vector<OverviewRow>& rows)
{
    rows.clear();
    if (!m_keeperOpened)
    {
        return false;
    }
    std::string answer;
    if (Ask({"overview", std::to_string(ScoreTable::kMostOverviewNames)}, answer) !=
        ScoreKeeper::KEEPER_DONE)
    {
        ReportDatabaseError(answer.c_str(), "Kann \xdc"
                                            "bersicht nicht lesen");
        return false;
    }
    std::size_t start = 0;
    while (start < answer.size() &&
           rows.size() < static_cast<std::size_t>(ScoreTable::kMostOverviewNames))
    {
        const std::size_t end = std::min(answer.find('\n', start), answer.size());
        OverviewRow row;
        if (OverviewRowOfLine(answer.substr(start, end - start), row))
        {
            rows.push_back(row);
        }
        start = end + 1;
    }
    return true;
}
