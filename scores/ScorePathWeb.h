// The web side of ScorePath: the machine-wide application-data folder is "/appdata" in the
// page's in-memory file system, kept in the browser's IndexedDB (Emscripten's IDBFS). The
// platform's start loads it before anything else; every write to the database saves it.
#pragma once

namespace ScorePath
{
// Mounts the browser's saved copy of the application-data folder and waits until it is
// loaded, then makes the "Quorbel/score" folder in it, as an installer does on a desktop.
// False, reported on the error stream, when the browser keeps no data for the page (no
// IndexedDB, or storage refused): the folder is then an empty one in memory, so the game
// runs without stored scores, as it does without its score folder on a desktop.
bool LoadSavedFolder();
} // namespace ScorePath
