// Privileges: the group (or user) that the installed game borrows through its set-group-ID
// bit, so that every player's game can write the one shared score database. The game opens
// the database while it holds the group and then gives it up for good, before SDL, any
// other library or any asset is touched. One implementation per platform; where there is
// no such bit (Windows) the process never holds anything to give up.
#pragma once

#include <string>

namespace Privileges
{
// True when the process runs with a group or user ID that is not the player's own: real,
// effective and saved IDs differ (the executable is set-group-ID or set-user-ID).
bool Elevated();

// Sets the real, effective and saved group and user IDs to the player's own and checks
// that they stay there, so that nothing run later can take the borrowed ID back. False
// when that could not be done; the caller must then end the process.
bool DropForGood();

// Takes the environment variable `name` out of the environment, so that no library can
// read it while the borrowed ID is held; false when it was not set. `value` receives it.
bool TakeVariable(const char* name, std::string& value);

// Puts a variable taken by TakeVariable back, once the borrowed ID is gone.
void PutVariable(const char* name, const std::string& value);
} // namespace Privileges
