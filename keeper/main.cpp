// quorbel-scores, the score keeper: installed set-group-ID games, it is the one program that
// opens the shared score files. The game runs entirely as its player and starts the keeper
// for each look at or change of the table. The keeper reads no environment variable, no
// locale and no file but the score database; it serves the one request in its arguments
// (keeper/ScoreKeeper.h) and exits.
#include "keeper/ScoreKeeper.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUORBEL_SCORE_DATABASE
#error "QUORBEL_SCORE_DATABASE must name the score database the keeper serves"
#endif

namespace
{
// The unprivileged user "nobody" of Debian.
constexpr uid_t kNobody = 65534;

// A keeper that root started (or that runs with root's user ID in any other way): root is not
// needed to reach the files and must not open names in a folder that the games group can
// change, so the keeper goes on as "nobody" with its group alone. Without a group other than
// root's (the set-group-ID bit taken away) it does not go on at all.
bool LeaveRoot()
{
    const gid_t group = getegid();
    return group != 0 && setgroups(0, nullptr) == 0 && setresgid(group, group, group) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Nothing of the caller's environment reaches SQLite (which would take a folder for
    // temporary files from TMPDIR or SQLITE_TMPDIR) or any other code of the keeper.
    clearenv();
    const bool callerIsRoot = getuid() == 0;
    if ((callerIsRoot || geteuid() == 0) && !LeaveRoot())
    {
        std::fputs("quorbel-scores: cannot leave root for nobody with the keeper's group\n",
                   stderr);
        return ScoreKeeper::KEEPER_BAD_REQUEST;
    }
    const int count = argc > 0 ? argc - 1 : 0;
    return ScoreKeeper::Serve(count, argc > 0 ? argv + 1 : argv, QUORBEL_SCORE_DATABASE,
                              callerIsRoot);
}
