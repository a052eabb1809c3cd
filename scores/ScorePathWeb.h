// The web side of ScorePath: the machine-wide application-data folder is "/appdata" in the
// page's in-memory file system, kept in the browser's IndexedDB (Emscripten's IDBFS). The
// platform's start loads it before anything else; every write to the database saves it.
#pragma once

namespace ScorePath
{
// Mounts the browser's saved copy of the application-data folder and waits until it is
// loaded, then makes the "Quorbel/score" folder in it, as an installer does on a desktop.
// Waits first while another tab owns the folder. False, reported on the error stream and in
// the page, when the browser keeps no data for the page (no IndexedDB, storage refused,
// failing or not answering in time): the folders are then made in memory, so the game
// keeps its table for this visit and saves nothing.
bool LoadSavedFolder();
} // namespace ScorePath
