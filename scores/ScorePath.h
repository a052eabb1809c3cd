// Where the score database lives: "<folder>/Quorbel/score/scores.db" under the machine-wide
// application-data folder, which on Linux is fixed when the game is built.
#pragma once

#include <string>

namespace ScorePath
{
// The machine-wide application-data folder this build was made for.
const char* CommonAppDataFolder();
// Joins the database's relative path onto a folder. False when the folder does not exist,
// is not a directory or the joined path would not fit the platform's path limit.
bool Join(const std::string& folder, std::string& path);
} // namespace ScorePath
