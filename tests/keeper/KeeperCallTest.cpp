// Tests of KeeperCall::Run with real programs standing in for the keeper: what the keeper
// gets from the game (its words, no environment, no input, none of the game's descriptors),
// what the game gets back (output and error stream, exit code, a bounded answer), and a
// keeper that cannot be started, is killed, or does not end in time.
#include "scores/KeeperCall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kTimeoutMs = 5000;

struct SCase
{
    const char* name;
    std::string program;
    std::vector<std::string> words;
    int timeoutMs;
    int code;
    std::string answer;
};

TEST(KeeperCallTest, AnswersAndFailuresOfTheKeeper)
{
    // What the game holds must not reach the keeper: a variable and a descriptor that would
    // be inherited.
    setenv("QUORBEL_TEST_SECRET", "seen", 1);
    const int opened = open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaked = dup2(opened, 50);
    close(opened);
    ASSERT_EQ(leaked, 50);

    const std::string missing = "/nonexistent/quorbel-scores";
    const SCase cases[] = {
        {"answer and exit code",
         "/bin/sh",
         {"-c", "echo \"$1\"; echo oops >&2; exit 2", "-", "two words"},
         kTimeoutMs,
         2,
         "two words\noops\n"},
        {"no environment", "/usr/bin/env", {}, kTimeoutMs, 0, ""},
        {"no input", "/bin/sh", {"-c", "cat; echo read"}, kTimeoutMs, 0, "read\n"},
        {"no descriptor of the game",
         "/bin/sh",
         {"-c", "test -e /proc/self/fd/50 && echo leaked; exit 0"},
         kTimeoutMs,
         0,
         ""},
        {"answer cut to its limit",
         "/usr/bin/head",
         {"-c", "100000", "/dev/zero"},
         kTimeoutMs,
         0,
         std::string(KeeperCall::kAnswerLimit, '\0')},
        {"cannot be started",
         missing,
         {"check"},
         kTimeoutMs,
         KeeperCall::kNoAnswer,
         "score keeper " + missing + " could not be started: No such file or directory"},
        {"killed",
         "/bin/sh",
         {"-c", "kill -9 $$"},
         kTimeoutMs,
         KeeperCall::kNoAnswer,
         "score keeper /bin/sh was killed by signal 9"},
        {"never answers",
         "/bin/sh",
         {"-c", "exec sleep 60"},
         300,
         KeeperCall::kNoAnswer,
         "score keeper /bin/sh gave no answer within 0.3 s"},
        {"answers but never ends",
         "/bin/sh",
         {"-c", "exec >&- 2>&-; exec sleep 60"},
         300,
         KeeperCall::kNoAnswer,
         "score keeper /bin/sh gave no answer within 0.3 s"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string answer = "left over";
        EXPECT_EQ(KeeperCall::Run(c.program, c.words, c.timeoutMs, answer), c.code);
        EXPECT_EQ(answer, c.answer);
    }
    close(leaked);
    unsetenv("QUORBEL_TEST_SECRET");
}
} // namespace
