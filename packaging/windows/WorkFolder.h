// CWorkFolder: the setup program's helper's own folder in the score folder, for the copies of
// the score files it reads and the fresh database it builds. Only administrators can use it
// (ScoreFolder::Target::WorkFolder), since the copies hold the children's rows. It is made
// fresh for each run, at the first of its names that is free: the helper removes what an
// interrupted run or an earlier version's player left at these names before (ScoreFolder.cpp),
// and a link there that cannot be removed as itself is passed over, never followed.
#pragma once

#include "NoFollow.h"

#include <string>
#include <vector>

class CWorkFolder
{
public:
    explicit CWorkFolder(std::wstring score);
    ~CWorkFolder();
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    // True for a name the folder may have in the score folder: "repair", "repair-1" to
    // "repair-9".
    static bool IsWorkName(const std::wstring& name);

    // Makes the folder. False, with a line for the report in `report`, when none of its names
    // is free.
    bool Make(std::vector<std::string>& report);
    // The path of a file in the folder.
    std::wstring File(const wchar_t* name) const;
    // Removes the folder with everything in it; lines for what stays in `report`.
    void Clear(std::vector<std::string>& report);

private:
    static constexpr int kOtherNames = 9;

    std::wstring m_score;
    std::wstring m_path;
    NoFollow::UniqueHandle m_handle; // held without delete sharing while the folder is in use
};
