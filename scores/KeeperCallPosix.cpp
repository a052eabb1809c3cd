// KeeperCall on Linux: posix_spawn with the keeper's descriptors set up in the child (the
// game's own ones are closed there), a poll on the pipe until the deadline, and SIGKILL for
// a keeper that is still running then. The game only reads from the keeper, so a keeper
// that dies never leaves the game with a broken pipe to write to.
#include "scores/KeeperCall.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

std::string KeeperText(const std::string& program, const std::string& what)
{
    return "score keeper " + program + " " + what;
}

long long MillisecondsLeft(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// Reads the keeper's output until it closes the pipe (its end) or the deadline passes; false
// at the deadline.
bool ReadUntilClosed(int fd, Clock::time_point deadline, std::string& answer)
{
    char buffer[4096];
    for (;;)
    {
        const long long left = MillisecondsLeft(deadline);
        if (left <= 0)
        {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled <= 0)
        {
            if (polled < 0 && errno != EINTR)
            {
                return false;
            }
            continue;
        }
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
        {
            return true;
        }
        if (got > 0 && answer.size() < KeeperCall::kAnswerLimit)
        {
            answer.append(buffer, std::min(static_cast<std::size_t>(got),
                                           KeeperCall::kAnswerLimit - answer.size()));
        }
    }
}

enum EEnd
{
    END_SEEN,
    END_DEADLINE,
    END_UNKNOWN // waitpid failed (errno tells why): the keeper's exit code is lost
};

// Waits for the keeper's end until the deadline.
EEnd WaitUntilEnded(pid_t child, Clock::time_point deadline, int& status)
{
    for (;;)
    {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
        {
            return END_SEEN;
        }
        if (ended < 0 && errno != EINTR)
        {
            return END_UNKNOWN;
        }
        if (MillisecondsLeft(deadline) <= 0)
        {
            return END_DEADLINE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The child's descriptors: nothing on standard input, output and error into the pipe, and
// none of the game's other descriptors.
void SetUpDescriptors(posix_spawn_file_actions_t& actions, int pipeInput)
{
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeInput, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeInput, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

// No signal blocked, and SIGPIPE as by default: a keeper whose reader has gone just ends.
void SetUpSignals(posix_spawnattr_t& attributes)
{
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}
} // namespace

namespace KeeperCall
{
int Run(const std::string& program, const std::vector<std::string>& words, int timeoutMs,
        std::string& answer)
{
    answer.clear();
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        answer = KeeperText(program, std::string("could not be started: ") + std::strerror(errno));
        return kNoAnswer;
    }
    std::vector<char*> arguments{const_cast<char*>(program.c_str())};
    for (const std::string& word : words)
    {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    char* noEnvironment[] = {nullptr};

    posix_spawn_file_actions_t actions;
    SetUpDescriptors(actions, pipeEnds[1]);
    posix_spawnattr_t attributes;
    SetUpSignals(attributes);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes,
                                    arguments.data(), noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        answer =
            KeeperText(program, std::string("could not be started: ") + std::strerror(spawned));
        return kNoAnswer;
    }

    const bool closed = ReadUntilClosed(pipeEnds[0], deadline, answer);
    close(pipeEnds[0]);
    int status = 0;
    const EEnd end = closed ? WaitUntilEnded(child, deadline, status) : END_DEADLINE;
    if (end == END_UNKNOWN)
    {
        answer = KeeperText(program, std::string("ended unseen: ") + std::strerror(errno));
        return kNoAnswer;
    }
    if (end == END_DEADLINE)
    {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
        char seconds[32];
        std::snprintf(seconds, sizeof(seconds), "%g", timeoutMs / 1000.0);
        answer = KeeperText(program, std::string("gave no answer within ") + seconds + " s");
        return kNoAnswer;
    }
    if (WIFSIGNALED(status))
    {
        answer = KeeperText(program, "was killed by signal " + std::to_string(WTERMSIG(status)));
        return kNoAnswer;
    }
    return WEXITSTATUS(status);
}
} // namespace KeeperCall
