// ScorePath in the browser: the application-data folder lives in the page's memory and is
// kept in the browser's IndexedDB through Emscripten's IDBFS, one table per browser and site.
// It is loaded once before the game starts and saved after every stored row, so a tab that
// is closed right after a game keeps that game. Since each save writes the whole folder,
// only one tab at a time may own it: the tab takes the browser's lock "quorbel-scores"
// (Web Locks) before it loads, a second tab waits and offers to take the game over, and
// the owner then finishes its save, stops and lets go. Loading and saving have a time limit;
// a failure leaves the game with a table for this visit only, and says so on the page.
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
// How long loading or saving may take before the browser's storage counts as failed.
constexpr int kStorageLimitMs = 6000;
constexpr const char* kNotSavedNotice =
    "Punkte werden in diesem Browser nicht gespeichert. Spielen geht trotzdem, die Bestenliste "
    "gilt nur, bis die Seite geschlossen wird.";
constexpr const char* kSaveFailedNotice =
    "Die letzten Punkte konnten in diesem Browser nicht gespeichert werden (der Speicher ist "
    "voll oder gesperrt). Was vorher gespeichert war, bleibt erhalten.";

// True once the folder has been loaded from IndexedDB; only then is it saved back.
bool s_saved = false;

// Makes `folder` where it is missing, takes the store's lock (waiting while another tab
// owns it), opens IndexedDB's database of the folder, mounts it there and loads it. 1 on
// success; 0 with the reason in `error` otherwise. A browser without IndexedDB is found out
// first: IDBFS would stop the whole program on it. The database is opened here rather than
// by IDBFS, which has no time limit and loses the browser's error, and it is watched for
// failed and aborted writes (a full quota) so that a save hears of them. The page hears of
// the lock through Module.onStoreBusy(takeOver), Module.onStoreOwned() and
// Module.onStoreTakenOver().
// clang-format off
EM_ASYNC_JS(int, MountAndLoad, (const char* folder, int limitMs, char* error, int errorSize), {
    const path = UTF8ToString(folder);
    const store = Module['scoreStore'] = Module['scoreStore'] || {};
    const within = (promise) => Promise.race([promise, new Promise((_, reject) => {
        setTimeout(() => reject(new Error('keine Antwort nach ' + limitMs + ' ms')), limitMs);
    })]);
    const page = (name, argument) => {
        if (Module[name]) Module[name](argument);
    };
    // One owner at a time. Handing over waits for the owner's save; an owner that does not
    // answer (a frozen tab) has the lock taken from it after a few seconds.
    const own = () => new Promise((owned) => {
        const name = 'quorbel-scores';
        const channel = new BroadcastChannel(name);
        store.lose = () => {
            if (store.gone) return;
            store.gone = true;
            Module['framesHeld'] = true;
            (store.saving || Promise.resolve()).then(() => {
                if (store.release) store.release();
                page('onStoreTakenOver');
            });
        };
        channel.onmessage = (message) => {
            if (message.data === 'hand-over' && store.owned) store.lose();
        };
        const hold = (lock) => {
            if (!lock) {
                page('onStoreBusy', () => {
                    channel.postMessage('hand-over');
                    setTimeout(() => { if (!store.owned) ask({steal: true}); }, 3000);
                });
                ask({});
                return null;
            }
            if (store.owned || store.gone) return null;
            store.owned = true;
            page('onStoreOwned');
            owned();
            return new Promise((release) => { store.release = release; });
        };
        const ask = (options) => navigator.locks.request(name, options, hold).catch(() => {
            if (store.owned) store.lose();
        });
        ask({ifAvailable: true});
    });
    const open = () => new Promise((resolve, reject) => {
        const request = indexedDB.open(path, IDBFS.DB_VERSION);
        request.onupgradeneeded = () => {
            try {
                const files = request.result.createObjectStore(IDBFS.DB_STORE_NAME);
                files.createIndex('timestamp', 'timestamp', {unique: false});
            } catch (e) {
                reject(e);
            }
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = (event) => {
            event.preventDefault();
            reject(request.error || new Error('IndexedDB verweigert'));
        };
        request.onblocked = () => reject(new Error('IndexedDB blockiert'));
    });
    let mounted = false;
    try {
        if (!FS.analyzePath(path).exists) {
            FS.mkdir(path);
        }
        if (typeof indexedDB == 'undefined' || indexedDB === null) {
            throw new Error('IndexedDB fehlt');
        }
        if (typeof navigator != 'undefined' && navigator.locks) {
            await own();
        }
        const db = await within(open());
        const failed = (event) => {
            if (store.failSave) store.failSave(event.target.error || new Error(event.type));
        };
        db.addEventListener('error', failed);
        db.addEventListener('abort', failed);
        IDBFS.dbs[path] = db;
        FS.mount(IDBFS, {}, path);
        mounted = true;
        await within(new Promise((resolve, reject) => {
            FS.syncfs(true, (e) => e ? reject(e) : resolve());
        }));
        return 1;
    } catch (e) {
        if (mounted) {
            try { FS.unmount(path); } catch (ignored) {}
        }
        stringToUTF8(String(e && e.message ? e.message : e), error, errorSize);
        return 0;
    }
});

// Writes the folder's files to IndexedDB and waits until the browser has them. 1 on
// success; 2 when another tab owns the store now (nothing is written); 0 with the browser's
// reason in `error` otherwise (a refused or aborted write leaves IndexedDB as it was). The
// first stored game asks the browser to keep the site's data (navigator.storage.persist).
EM_ASYNC_JS(int, SaveFolder, (int limitMs, char* error, int errorSize), {
    const store = Module['scoreStore'] || {};
    if (store.gone) {
        return 2;
    }
    const saving = Promise.race([
        new Promise((resolve, reject) => {
            store.failSave = reject;
            FS.syncfs(false, (e) => e ? reject(e) : resolve());
        }),
        new Promise((_, reject) => {
            setTimeout(() => reject(new Error('keine Antwort nach ' + limitMs + ' ms')), limitMs);
        })]);
    store.saving = saving.catch(() => {});
    try {
        await saving;
        if (!store.persistAsked && typeof navigator != 'undefined' && navigator.storage &&
            navigator.storage.persist) {
            store.persistAsked = true;
            navigator.storage.persist().catch(() => {});
        }
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.name && e.name !== 'Error' ? e.name + ': ' + e.message
                                                             : e && e.message ? e.message : e),
                     error, errorSize);
        return 0;
    } finally {
        store.failSave = null;
    }
});

// A German notice in the page (Module.onStorageProblem), when the page has one.
EM_JS(void, ShowStorageNotice, (const char* notice), {
    if (Module['onStorageProblem']) Module['onStorageProblem'](UTF8ToString(notice));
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
    s_saved = MountAndLoad(kAppDataFolder, kStorageLimitMs, error, sizeof(error)) != 0;
    if (!s_saved)
    {
        ReportStorageError(error, "Highscores werden in diesem Browser nicht gespeichert");
        ShowStorageNotice(kNotSavedNotice);
    }
    // Already there after the first visit; made in memory alone when nothing was loaded, so
    // that the game keeps its table for this visit.
    for (const char* folder : kScoreFolders)
    {
        mkdir(folder, 0755);
    }
    return s_saved;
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
    if (SaveFolder(kStorageLimitMs, error, sizeof(error)) == 0)
    {
        ReportStorageError(error, "Kann Highscore nicht schreiben");
        ShowStorageNotice(kSaveFailedNotice);
    }
}
} // namespace ScorePath
