// Saving a report on Windows: the shell's Documents folder, the report written through a
// UTF-16 path into a folder whose name is not ASCII and replaced by the next save, and a
// missing folder told in German.
#include "scores/ReportFolder.h"
#include "scores/ScorePathWindows.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
const std::string kFile = "Quorbel-Lernstand-Mia-2026-12-18.html";

// The bytes of a file, read through its UTF-16 path.
std::string ReadWide(const std::wstring& path)
{
    std::string content;
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    char buffer[256];
    for (std::size_t got = 0;
         file != nullptr && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
    {
        content.append(buffer, got);
    }
    if (file != nullptr)
    {
        std::fclose(file);
    }
    return content;
}

TEST(ReportFolderWindows, DocumentsFolderIsTheShellsOne)
{
    // The same folder asked for the older way, by its CSIDL.
    wchar_t personal[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(
        SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, personal)));
    std::string expected;
    ASSERT_TRUE(ScorePath::Utf8FromWide(personal, expected));
    EXPECT_EQ(ReportFolder::DocumentsFolder(), expected);
}

TEST(ReportFolderWindows, ReportIsWrittenThroughAUtf16Path)
{
    const std::wstring folder =
        (std::filesystem::temp_directory_path() / L"Quorbel Sch\u00fcler \u2713").wstring();
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string utf8Folder;
    ASSERT_TRUE(ScorePath::Utf8FromWide(folder, utf8Folder));
    const std::wstring path = folder + L"\\" + std::wstring(kFile.begin(), kFile.end());

    EXPECT_EQ(ReportFolder::SaveIn(utf8Folder, kFile, "<p>M\xc3\xbcller</p>"),
              "Bericht gespeichert: " + utf8Folder + "\\" + kFile);
    EXPECT_EQ(ReadWide(path), "<p>M\xc3\xbcller</p>");
    EXPECT_EQ(ReportFolder::SaveIn(utf8Folder + "\\", kFile, "kurz"),
              "Bericht gespeichert: " + utf8Folder + "\\" + kFile);
    EXPECT_EQ(ReadWide(path), "kurz");

    const std::string missing = utf8Folder + "\\fehlt";
    EXPECT_EQ(ReportFolder::SaveIn(missing, kFile, "x"),
              "Der Bericht konnte nicht gespeichert werden: Den Ordner " + missing +
                  " gibt es nicht.");
    std::filesystem::remove_all(folder);
}
} // namespace
