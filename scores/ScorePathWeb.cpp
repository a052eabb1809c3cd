// ScorePath in the browser: the application-data folder lives in the page's memory and is
// kept in the browser's IndexedDB through Emscripten's IDBFS, one table per browser and site.
// It is loaded once before the game starts and saved after every stored row, so a tab that
// is closed right after a game keeps that game.
#include "scores/ScorePathWeb.h"
#include "scores/ScorePath.h"

#include "app/ShowError.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <string>

namespace
{
constexpr const char* kAppDataFolder = "/appdata";
constexpr const char* kScoreFolders[] = {"/appdata/Quorbel", "/appdata/Quorbel/score"};
constexpr int kErrorTextSize = 512;

// True once the folder has been loaded from IndexedDB; only then is it saved back.
bool s_saved = false;

// Makes `folder` where it is missing, mounts IndexedDB's copy there and loads it. 1 on
// success; 0 with the browser's reason in `error` otherwise. A browser without IndexedDB is
// found out first: IDBFS would stop the whole program on it.
// clang-format off
EM_ASYNC_JS(int, MountAndLoad, (const char* folder, char* error, int errorSize), {
    const path = UTF8ToString(folder);
    try {
        if (!FS.analyzePath(path).exists) {
            FS.mkdir(path);
        }
        if (typeof indexedDB == 'undefined') {
            throw new Error('IndexedDB fehlt');
        }
        FS.mount(IDBFS, {}, path);
        await new Promise((resolve, reject) => {
            FS.syncfs(true, (e) => e ? reject(e) : resolve());
        });
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.message ? e.message : e), error, errorSize);
        return 0;
    }
});

// Writes the folder's files to IndexedDB and waits until the browser has them. 1 on
// success; 0 with the browser's reason in `error` otherwise.
EM_ASYNC_JS(int, SaveFolder, (char* error, int errorSize), {
    try {
        await new Promise((resolve, reject) => {
            FS.syncfs(false, (e) => e ? reject(e) : resolve());
        });
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.message ? e.message : e), error, errorSize);
        return 0;
    }
});
// clang-format on

// The database's report form, "Datenbankfehler: <text>" with the reason on its own line.
void ReportStorageError(const char* text, const char* reason)
{
    const std::string message = std::string("Datenbankfehler: ") + text;
    ShowError(message.c_str(), reason, true);
}
} // namespace

namespace ScorePath
{
const char* CommonAppDataFolder()
{
    return kAppDataFolder;
}

bool LoadSavedFolder()
{
    char error[kErrorTextSize] = {};
    if (MountAndLoad(kAppDataFolder, error, sizeof(error)) == 0)
    {
        ReportStorageError(error, "Highscores werden in diesem Browser nicht gespeichert");
        s_saved = false;
        return false;
    }
    for (const char* folder : kScoreFolders)
    {
        mkdir(folder, 0755); // already there after the first visit
    }
    s_saved = true;
    return true;
}

// The browser's file system is this player's alone.
void MakeWritable(const std::string& /*databasePath*/) {}

void Persist()
{
    if (!s_saved)
    {
        return;
    }
    char error[kErrorTextSize] = {};
    if (SaveFolder(error, sizeof(error)) == 0)
    {
        ReportStorageError(error, "Kann Highscore nicht schreiben");
    }
}
} // namespace ScorePath
