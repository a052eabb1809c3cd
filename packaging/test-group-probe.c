/* test-group-probe.c: a stand-in for a library that a player points one of SDL's library
 * variables (SDL_DYNAMIC_API, SDL_OPENGL_LIBRARY, SDL_VIDEO_EGL_DRIVER) or LD_PRELOAD at, for
 * packaging/test-deb.sh. When it is loaded, and again when the process ends, it appends one
 * line to $QUORBEL_PROBE_DIR/PROBE_NAME:
 *   "<when> <real> <effective> <saved group> fds=<n> list=<result> open=<result>"
 * where n counts the process's open descriptors that lead into $QUORBEL_PROBE_SCORES (the
 * score folder), and the results are those of listing that folder and of opening
 * $QUORBEL_PROBE_DB ("ok" or the error text). The library keeps itself loaded when SDL lets
 * go of it, so that its second line shows the end of the game. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef PROBE_NAME
#define PROBE_NAME "probe"
#endif

static void Record(const char* when)
{
    const char* folder = getenv("QUORBEL_PROBE_DIR");
    const char* scores = getenv("QUORBEL_PROBE_SCORES");
    const char* database = getenv("QUORBEL_PROBE_DB");
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    if (folder == NULL || scores == NULL || database == NULL ||
        getresgid(&real, &effective, &saved) != 0)
    {
        return;
    }
    int intoScores = 0;
    DIR* fds = opendir("/proc/self/fd");
    for (struct dirent* entry = fds != NULL ? readdir(fds) : NULL; entry != NULL;
         entry = readdir(fds))
    {
        char link[64];
        char target[4096];
        snprintf(link, sizeof(link), "/proc/self/fd/%s", entry->d_name);
        const ssize_t length = readlink(link, target, sizeof(target) - 1);
        if (length > 0)
        {
            target[length] = '\0';
            intoScores += strncmp(target, scores, strlen(scores)) == 0;
        }
    }
    if (fds != NULL)
    {
        closedir(fds);
    }
    DIR* listing = opendir(scores);
    const char* listed = listing != NULL ? "ok" : strerror(errno);
    char listedText[128];
    snprintf(listedText, sizeof(listedText), "%s", listed);
    if (listing != NULL)
    {
        closedir(listing);
    }
    const int fd = open(database, O_RDONLY);
    const char* opened = fd >= 0 ? "ok" : strerror(errno);
    if (fd >= 0)
    {
        close(fd);
    }
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", folder, PROBE_NAME);
    FILE* out = fopen(path, "a");
    if (out != NULL)
    {
        fprintf(out, "%s %u %u %u fds=%d list=%s open=%s\n", when, (unsigned)real,
                (unsigned)effective, (unsigned)saved, intoScores, listedText, opened);
        fclose(out);
    }
}

__attribute__((constructor)) static void AtLoad(void)
{
    Record("load");
    /* SDL closes a library that is not what it looked for at once; stay for the end. */
    Dl_info self;
    if (dladdr((void*)AtLoad, &self) != 0 && self.dli_fname != NULL)
    {
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

__attribute__((destructor)) static void AtEnd(void)
{
    Record("end");
}
