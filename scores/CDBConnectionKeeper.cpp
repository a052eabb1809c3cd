// CDBConnection, the keeper way (the installed Linux game, built with QUORBEL_SCORE_KEEPER):
// the game holds no connection and no descriptor of the score files. Each operation is one
// request to the score keeper (keeper/), which alone opens the database, as the player's
// process with the games group. The keeper's exit code tells which report the direct way
// (CDBConnection.cpp) would make, and its message is SQLite's own text, so every report
// reads the same. A keeper that cannot be started, dies or gives no answer in time is a
// failure of the same operation, with its own text in place of SQLite's.
#include "scores/CDBConnection.h"

#include "keeper/ScoreKeeper.h"
#include "scores/DatabaseError.h"
#include "scores/KeeperCall.h"
#include "scores/ScorePath.h"
#include "scores/ScoreText.h"

#include <algorithm>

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
    if (!m_keeperOpened)
    {
        return false;
    }
    std::string answer;
    if (Ask({"store", ScoreText::SanitizeName(name), std::to_string(score)}, answer) !=
        ScoreKeeper::KEEPER_DONE)
    {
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
