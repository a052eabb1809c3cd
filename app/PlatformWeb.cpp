// Platform in the browser (Emscripten with Asyncify, which lets the game's own loop wait for
// the page): Start loads the saved score folder, unpacks the sounds into the WAV files the
// game reads, and arranges for the page to hear when the program has ended; FrameDone hands
// the thread back to the browser after each frame and resumes with the next frame of the
// display, but not while the page is hidden or frozen, whose time the game's clock leaves
// out, so a hidden game is a paused one, and clears the kept data between two frames when
// the page asked for it; ShowScreen tells the page what the game shows. The page around the
// canvas (packaging/web) shows the end, offers the keys a device may lack, full screen and
// the clearing of the kept data.
#include "app/Platform.h"

#include "app/CFramework.h"
#include "app/ScreenReport.h"
#include "media/CTimer.h"
#include "media/SoundFilesWeb.h"
#include "scores/CDBConnection.h"
#include "scores/ScorePathWeb.h"

#include <SDL.h>
#include <emscripten.h>

namespace
{
// clang-format off

// Under Asyncify main's return value never reaches emscripten's exit path, so the end of the
// program is awaited here: Module.onGameEnded(code) receives main's result, or the status of
// exit(), or 1 with the error when the program failed in another way. Waits one turn first,
// so that main has handed the thread to the browser and there is a run to wait for.
EM_ASYNC_JS(void, WatchForTheEnd, (), {
    await null;
    const ended = (code, failure) => {
        if (Module['onGameEnded']) Module['onGameEnded'](code, failure);
    };
    Asyncify.whenDone().then(
        (code) => ended(code),
        (e) => (e instanceof ExitStatus) ? ended(e.status) : ended(1, e));
});

// SDL asks the browser for full screen as soon as its window exists, to be granted at the
// next key or click. The page offers full screen by its own button instead (with the
// on-page keys inside it), so that request is dropped before the first key can grant it.
EM_JS(void, DropFullScreenRequest, (), {
    JSEvents.removeDeferredCalls(_JSEvents_requestFullscreen);
});

// Resolves with 0 at the next display frame (requestAnimationFrame) of a visible page. When
// the page has just been hidden (another tab, the screen off, the tab being closed), it
// resolves with 1 first, once, so that the game can keep what it must not lose, and waits at
// its next call. While the page is hidden, or its frames are held (Module.framesHeld, set
// when another tab took the game over), it waits until that ends; the time of that
// wait, and of any wait of more than a second by the wall clock (a frozen page, a device
// that slept without saying so), is added to Module.pausedFor (milliseconds), which the
// game's clock leaves out. Without a document (under node) it resolves with the next turn
// of the event loop. Keeps the time each frame took between its start and this call
// (Module.frameWork, milliseconds, the last 1024 frames) and the time of the first finished
// frame since the navigation (Module.firstFrameAt), and tells the page when that first
// frame is there (Module.onFirstFrame).
EM_ASYNC_JS(int, WaitForTheNextFrame, (), {
    const now = performance.now();
    if (Module['keeping']) {
        // Called again after the game kept its progress: that was no frame.
        Module['keeping'] = false;
    } else if (Module['frameStartedAt'] === undefined) {
        Module['firstFrameAt'] = now;
        Module['frameWork'] = [];
        Module['pausedFor'] = 0;
        if (Module['onFirstFrame']) Module['onFirstFrame']();
    } else {
        const work = Module['frameWork'];
        if (work.length === 1024) work.shift();
        work.push(now - Module['frameStartedAt']);
    }
    if (typeof document == 'undefined') {
        await new Promise((resolve) => setTimeout(resolve, 0));
        Module['frameStartedAt'] = performance.now();
        return 0;
    }
    const paused = () => document.hidden || Module['framesHeld'];
    const wallStart = Date.now();
    let wasPaused = false;
    for (;;) {
        if (document.hidden && !Module['hiddenTold']) {
            Module['hiddenTold'] = true;
            Module['keeping'] = true;
            return 1;
        }
        if (paused()) {
            wasPaused = true;
            await new Promise((resolve) => {
                const go = () => {
                    document.removeEventListener('visibilitychange', go);
                    resolve();
                };
                document.addEventListener('visibilitychange', go);
            });
            continue;
        }
        const framed = await new Promise((resolve) => {
            let waiting = true;
            const done = (frame) => {
                if (waiting) {
                    waiting = false;
                    document.removeEventListener('visibilitychange', hidden);
                    resolve(frame);
                }
            };
            const hidden = () => done(false);
            document.addEventListener('visibilitychange', hidden);
            requestAnimationFrame(() => done(true));
        });
        if (framed && !paused()) break;
    }
    const end = performance.now();
    if (wasPaused || Date.now() - wallStart > 1000) {
        Module['pausedFor'] += end - now;
    }
    Module['frameStartedAt'] = end;
    Module['hiddenTold'] = false;
    return 0;
});

// The whole milliseconds the page was paused so far (Module.pausedFor).
EM_JS(Uint32, PausedMilliseconds, (), {
    return Math.floor(Module['pausedFor'] || 0) >>> 0;
});

// The page's controls follow what the game shows (Module.onScreen, when the page has it).
EM_JS(void, ShowScreenOnThePage, (const char* screen, const char* name, int numberRange,
                          const char* mode, int practice), {
    if (Module['onScreen']) {
        Module['onScreen']({screen: UTF8ToString(screen), name: UTF8ToString(name),
                            numberRange: numberRange, mode: UTF8ToString(mode),
                            practice: practice !== 0});
    }
});

// Whether the page's button "Daten löschen" asked, since the last frame, for the kept data
// (the highscores and the Lernstand) to be cleared (Module.clearDataRequested); the request
// is taken. It is served here, between two frames, where the game may wait for the browser
// to save the folder, and never from the page's own call into a game that is waiting.
EM_JS(int, TakeClearRequest, (), {
    const asked = Module['clearDataRequested'] === true;
    Module['clearDataRequested'] = false;
    return asked ? 1 : 0;
});

// Tells the page how the clearing went (Module.onDataCleared).
EM_JS(void, ReportCleared, (int cleared), {
    if (Module['onDataCleared']) Module['onDataCleared'](cleared !== 0);
});

// clang-format on

bool s_firstFrame = true;

// The game's clock: SDL's ticks without the time the page was paused.
Uint32 GameTicks()
{
    return SDL_GetTicks() - PausedMilliseconds();
}
} // namespace

// The desktop of the web edition is the game's own screen: SDL makes its full-screen canvas
// 800 by 600, and the page scales the canvas to the browser window keeping 4:3 with bars,
// as the renderer does on a desktop. The start button's rectangle is then the logical one
// however large the page shows the game, since SDL scales pointer positions from the
// canvas's shown size to its own. (Replaces Emscripten's function, which SDL asks.)
extern "C" void emscripten_get_screen_size(int* width, int* height)
{
    *width = CFramework::kScreenWidth;
    *height = CFramework::kScreenHeight;
}

namespace Platform
{
void Start()
{
    // SDL would hand the thread to the browser in its own waits too, from places the game's
    // waiting does not cover (the game is linked to wait only where it calls this file).
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    ScorePath::LoadSavedFolder();
    SoundFiles::UnpackFolder("Sound");
    WatchForTheEnd();
}

bool FrameDone()
{
    if (s_firstFrame)
    {
        s_firstFrame = false;
        DropFullScreenRequest();
        // The canvas is the game's window: 800 by 600 pixels that the page scales. As a
        // full-screen window SDL would size it to the browser window at every resize (a
        // phone turned, the page laid out anew), and the game would be drawn squashed.
        SDL_Window* window = CFramework::Get()->m_window;
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, CFramework::kScreenWidth, CFramework::kScreenHeight);
        // Nothing has been paused yet, so both clocks agree where the timer switches over.
        CTimer::Get()->m_tickSource = GameTicks;
    }
    if (TakeClearRequest() != 0)
    {
        ReportCleared(CDBConnection::Get()->ClearAll() ? 1 : 0);
    }
    return WaitForTheNextFrame() != 0;
}

void ShowScreen(const ScreenReport& report)
{
    ShowScreenOnThePage(report.m_screen.c_str(), report.m_name.c_str(), report.m_numberRange,
                        report.m_mode.c_str(), report.m_practice ? 1 : 0);
}
} // namespace Platform
