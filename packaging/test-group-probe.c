/* test-group-probe.c: a stand-in for a library that a player points one of SDL's library
 * variables (SDL_OPENGL_LIBRARY, SDL_VIDEO_EGL_DRIVER, ...) at, for packaging/test-deb.sh.
 * When the game loads it, its constructor records the process's real, effective and saved
 * group IDs and whether it could open the score database for writing, as one line
 * "<real> <effective> <saved> <open result>" in $QUORBEL_PROBE_DIR/PROBE_NAME. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef PROBE_NAME
#define PROBE_NAME "probe"
#endif

__attribute__((constructor)) static void RecordGroups(void)
{
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    const char* folder = getenv("QUORBEL_PROBE_DIR");
    const char* database = getenv("QUORBEL_PROBE_DB");
    if (folder == NULL || database == NULL || getresgid(&real, &effective, &saved) != 0)
    {
        return;
    }
    const int fd = open(database, O_WRONLY | O_APPEND);
    const char* opened = fd >= 0 ? "opened" : strerror(errno);
    if (fd >= 0)
    {
        close(fd);
    }
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", folder, PROBE_NAME);
    FILE* out = fopen(path, "w");
    if (out != NULL)
    {
        fprintf(out, "%u %u %u %s\n", (unsigned)real, (unsigned)effective, (unsigned)saved, opened);
        fclose(out);
    }
}
