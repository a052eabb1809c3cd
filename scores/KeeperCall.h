// KeeperCall: one request to the score keeper (keeper/), the small set-group-ID program that
// alone opens the shared score files of the installed Linux game. The keeper is started
// with the request as its arguments, an empty environment and nothing on its standard
// input; its standard output and error go into one pipe that the game reads, and the game
// waits for it only so long. Used by the keeper way of CDBConnection.
#pragma once

#include <string>
#include <vector>

namespace KeeperCall
{
// What Run gives when the keeper did not answer: it could not be started, it was ended by a
// signal, or it was still running at the deadline (it is then killed).
constexpr int kNoAnswer = -1;
// The most of the keeper's output that is kept.
constexpr std::size_t kAnswerLimit = 65536;

// Runs `program` with `words` as its arguments and waits up to `timeoutMs` for its end.
// Returns its exit code with everything it wrote in `answer`, or kNoAnswer with a
// description of what went wrong in `answer`.
int Run(const std::string& program, const std::vector<std::string>& words, int timeoutMs,
        std::string& answer);
} // namespace KeeperCall
