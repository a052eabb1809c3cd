// Platform on Windows. The shortcuts start the game in its install folder, where it finds
// ImgData, Sound and fonts; started any other way (by its full path from a command prompt,
// from Win+R or from another program) it would look for them in a folder without them. So
// at start a working folder that lacks any of the three is swapped for the folder of the
// executable. A folder that has all three (a copied game folder started from itself, or a
// shortcut's working folder) is kept. Before that, and before SDL loads any library, the
// places a library is loaded from are narrowed to the system folder and the game's own
// folder: never the working folder or the PATH, where a player may have put a library of
// the same name. The loop runs its frames back to back.
#include "app/Platform.h"
#include "app/ScreenReport.h"

#include <windows.h>

#include <string>

namespace
{
constexpr const wchar_t* kGameFolders[] = {L"ImgData", L"Sound", L"fonts"};

bool HasGameFolders()
{
    for (const wchar_t* name : kGameFolders)
    {
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        {
            return false;
        }
    }
    return true;
}

// The folder quorbel.exe lives in, of any length.
bool ExecutableFolder(std::wstring& folder)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
        {
            return false;
        }
        if (length < path.size())
        {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // cut off: the name did not fit
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
    {
        return false;
    }
    folder = path.substr(0, separator + 1); // "C:\" keeps its backslash
    return true;
}
} // namespace

namespace Platform
{
void Start()
{
    // SDL2main's WinMain only converts the command line before it calls the game's main, so
    // this is the first thing the game does. Should it fail (Windows before 8 without its
    // update), the game starts as before.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    std::wstring folder;
    // Should the change fail, the game reports the missing font as it always has.
    if (!HasGameFolders() && ExecutableFolder(folder))
    {
        SetCurrentDirectoryW(folder.c_str());
    }
}

bool FrameDone()
{
    return false;
}

// The keyboard is all the controls there are: nothing to show beside the game.
void ShowScreen(const ScreenReport& /*report*/) {}
} // namespace Platform
