// Tests of the Windows start (Platform::Start): a working folder that lacks ImgData, Sound or
// fonts is swapped for the folder of the executable; one that has all three is kept.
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
} // namespace
