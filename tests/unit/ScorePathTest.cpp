// Tests of the score database path: joining onto real folders in a temporary folder,
// refusing missing folders, regular files and paths beyond the platform's limit.
#include "scores/ScorePath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
const std::string kRelativePath = "/Quorbel/score/scores.db";

class ScorePathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Makes a chain of folders, named with `letter`, inside m_folder whose path is exactly
    // `length` bytes long.
    std::string MakeFolderOfLength(std::size_t length, char letter)
    {
        std::string folder = m_folder;
        while (folder.size() < length)
        {
            // Components of at most 250 bytes (NAME_MAX is 255), none of them empty.
            const std::size_t left = length - folder.size() - 1; // minus the separator
            const std::size_t part = left > 250 ? 200 : left;
            folder += "/" + std::string(part, letter);
            EXPECT_EQ(mkdir(folder.c_str(), 0700), 0) << folder.size();
        }
        EXPECT_EQ(folder.size(), length);
        return folder;
    }

    std::string m_folder;
};

TEST_F(ScorePathTest, JoinsDatabasePathOntoExistingFolder)
{
    std::string path = "unchanged";
    ASSERT_TRUE(ScorePath::Join(m_folder, path));
    EXPECT_EQ(path, m_folder + kRelativePath);

    ASSERT_TRUE(ScorePath::Join(m_folder + "//", path)); // trailing slashes go
    EXPECT_EQ(path, m_folder + kRelativePath);

    ASSERT_TRUE(ScorePath::Join("/", path)); // the root keeps its one slash
    EXPECT_EQ(path, kRelativePath);
}

TEST_F(ScorePathTest, RefusesEmptyMissingAndNonDirectoryFolders)
{
    const std::string file = m_folder + "/plain-file";
    std::ofstream(file) << "not a folder";

    for (const std::string& folder : {std::string(), m_folder + "/missing", file})
    {
        std::string path = "unchanged";
        EXPECT_FALSE(ScorePath::Join(folder, path)) << "folder: " << folder;
        EXPECT_EQ(path, "unchanged");
    }
}

TEST_F(ScorePathTest, RefusesJoinedPathBeyondPathMax)
{
    // The joined path and its NUL must fit PATH_MAX bytes: the longest folder that fits
    // leaves exactly room for the relative path and the NUL.
    const std::size_t longestFolder = PATH_MAX - 1 - kRelativePath.size();
    ASSERT_GT(longestFolder, m_folder.size() + 2);

    const std::string fits = MakeFolderOfLength(longestFolder, 'a');
    std::string path;
    ASSERT_TRUE(ScorePath::Join(fits, path));
    EXPECT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));

    const std::string tooLong = MakeFolderOfLength(longestFolder + 1, 'b');
    path = "unchanged";
    EXPECT_FALSE(ScorePath::Join(tooLong, path));
    EXPECT_EQ(path, "unchanged");
}

TEST(ScorePathBuildTest, CommonAppDataFolderIsTheAbsoluteBuildSetting)
{
    const std::string folder = ScorePath::CommonAppDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
}
} // namespace
