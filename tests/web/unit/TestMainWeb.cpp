// The web unit tests' entry, run under node: SDL's dummy video driver and its browser audio
// driver; a copy of the build's data folder (the page's package, read from the host) in the
// in-memory file system as the working folder, with the sounds unpacked as the page's start
// unpacks them; temporary folders in memory; and the web edition's application-data folder
// with its score folder, as the page's start leaves them after loading them from the browser.
#include "media/SoundFilesWeb.h"

#include <gtest/gtest.h>

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
// node has neither Web Audio nor alert(), SDL's message box in the browser. SDL's browser
// audio driver gets a context whose sound goes nowhere (its processor is never asked for
// samples: a muted device, on which the mixer opens, loads and starts sounds as in a page);
// the boxes are taken as closed at once, and the reports are read from the error stream, as
// on the desktop. Then the host's data folder is copied into memory as /game, so that no test
// can change the build's files.
// clang-format off
EM_JS(void, PrepareNode, (), {
    globalThis.AudioContext = class {
        constructor() { this.sampleRate = 44100; this.state = 'running'; this.destination = {}; }
        createScriptProcessor() { return { connect() {}, disconnect() {} }; }
        resume() { return Promise.resolve(); }
        close() { return Promise.resolve(); }
    };
    globalThis.navigator = globalThis.navigator || {};
    globalThis.document = globalThis.document ||
        { getElementById: () => null, addEventListener() {}, removeEventListener() {} };
    globalThis.alert = () => {};
    FS.mkdir('/host');
    FS.mount(NODEFS, {root : process.cwd()}, '/host');
    const copy = (from, to) => {
        FS.mkdir(to);
        for (const name of FS.readdir(from)) {
            if (name === '.' || name === '..') continue;
            const path = from + '/' + name;
            if (FS.isDir(FS.stat(path).mode)) {
                copy(path, to + '/' + name);
            } else {
                FS.writeFile(to + '/' + name, FS.readFile(path));
            }
        }
    };
    copy('/host', '/game');
    FS.unmount('/host');
});

// The runner's own QUORBEL_* settings (the random test's seed and length), which a program
// under node does not see in its environment otherwise: "NAME=value" lines into `buffer`.
EM_JS(void, QuorbelSettings, (char* buffer, int size), {
    const lines = Object.keys(process.env).filter((name) => name.startsWith('QUORBEL_'))
        .map((name) => name + '=' + process.env[name]).join('\n');
    stringToUTF8(lines, buffer, size);
});
// clang-format on
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL's dummy audio driver needs a thread, which this build has not.
    setenv("SDL_AUDIODRIVER", "emscripten", 1);
    PrepareNode();
    char settings[4096] = {};
    QuorbelSettings(settings, sizeof(settings));
    std::istringstream lines(settings);
    for (std::string line; std::getline(lines, line);)
    {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
        {
            setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
        }
    }
    if (chdir("/game") != 0)
    {
        return 1;
    }
    SoundFiles::UnpackFolder("Sound");
    for (const char* folder : {"/appdata", "/appdata/Quorbel", "/appdata/Quorbel/score"})
    {
        mkdir(folder, 0755);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Under Asyncify a test that waits for JavaScript returns into main long after the
    // runtime saw main return: only exit() hands the result to node.
    std::exit(RUN_ALL_TESTS());
}
