// Tests of the Windows start (Platform::Start): a working folder that lacks ImgData, Sound or
// fonts is swapped for the folder of the executable; one that has all three is kept; and no
// library is loaded from the working folder any more.
#include "app/Platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path ExecutableFolder()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return fs::path(path).parent_path();
}

class PlatformWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        m_root =
            fs::temp_directory_path() / ("quorbel-start-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_root, m_ignored);
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        fs::current_path(m_previous); // the other tests read the assets from there
        fs::remove_all(m_root, m_ignored);
    }

    fs::path m_previous;
    fs::path m_root;
    std::error_code m_ignored;
};

struct StartCase
{
    const char* name;
    std::vector<const char*> folders; // made in the working folder
    std::vector<const char*> files;   // plain files with a game folder's name
    bool kept;
};

TEST_F(PlatformWindowsTest, WorkingFolderWithoutTheGameFoldersIsSwappedForTheExecutables)
{
    ASSERT_FALSE(fs::exists(ExecutableFolder() / "ImgData"))
        << "the runner must not sit beside assets";
    const StartCase cases[] = {
        {"empty", {}, {}, false},
        {"no-fonts", {"ImgData", "Sound"}, {}, false},
        {"no-sound", {"ImgData", "fonts"}, {}, false},
        {"no-pictures", {"Sound", "fonts"}, {}, false},
        {"fonts-a-file", {"ImgData", "Sound"}, {"fonts"}, false},
        {"portable-folder", {"ImgData", "Sound", "fonts"}, {}, true},
    };
    for (const StartCase& c : cases)
    {
        const fs::path folder = m_root / c.name;
        fs::create_directories(folder);
        for (const char* name : c.folders)
        {
            fs::create_directory(folder / name);
        }
        for (const char* name : c.files)
        {
            CloseHandle(CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    0, nullptr));
        }
        fs::current_path(folder);
        Platform::Start();
        EXPECT_TRUE(fs::equivalent(fs::current_path(), c.kept ? folder : ExecutableFolder()))
            << c.name << ": now in " << fs::current_path().string();
        fs::current_path(m_previous);
    }
}

TEST_F(PlatformWindowsTest, NoLibraryIsLoadedFromTheWorkingFolder)
{
    // A working folder that has the game folders is kept, and a player's library put there
    // under a name the game asks for.
    const fs::path folder = m_root / "planted";
    for (const char* name : {"ImgData", "Sound", "fonts"})
    {
        fs::create_directories(folder / name);
    }
    const fs::path planted = folder / "quorbel-planted.dll";
    fs::copy_file(ExecutableFolder() / "quorbel-probe.dll", planted);
    fs::current_path(folder);
    Platform::Start();
    ASSERT_TRUE(fs::equivalent(fs::current_path(), folder));
    EXPECT_EQ(LoadLibraryW(L"quorbel-planted.dll"), nullptr) << "loaded from the working folder";
    // The library itself loads where it is asked for by its full path.
    const HMODULE byPath = LoadLibraryW(planted.c_str());
    EXPECT_NE(byPath, nullptr) << GetLastError();
    if (byPath != nullptr)
    {
        FreeLibrary(byPath);
    }
    fs::current_path(m_previous);
}
} // namespace
