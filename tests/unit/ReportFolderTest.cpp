// Saving a report on Linux, in real temporary folders: the file written whole and replaced
// by the next save, with the text naming where; a missing folder, a folder that may not be
// written (as the user "nobody" when run by root), a full disk (a small tmpfs, when it can be
// mounted) and names that are no plain file name each told in German, with no file left
// behind; the documents folder as user-dirs.dirs names it, or the home folder.
#include "GameFixture.h"

#include "DatabaseTestSupport.h"

#include "scores/ReportFolder.h"
#include "scores/ReportFolderPosix.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kFailed = "Der Bericht konnte nicht gespeichert werden: ";
const std::string kFile = "Quorbel-Lernstand-Mia-2026-12-18.html";

// The files in a folder, by name.
std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// SaveIn's text in a child process that has left root for "nobody" (so that the folder's
// mode applies); nothing when root's privileges could not be dropped.
std::optional<std::string> SaveInAsNobody(const std::string& folder, const std::string& content)
{
    int ends[2];
    if (pipe(ends) != 0)
    {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        close(ends[0]);
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
        {
            _exit(2);
        }
        const std::string text = ReportFolder::SaveIn(folder, kFile, content);
        const bool written =
            write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got = 0; child > 0 && (got = read(ends[0], buffer, sizeof(buffer))) > 0;)
    {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    const bool served = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    return served ? std::optional<std::string>(text) : std::nullopt;
}

TEST(ReportFolder, ReportIsWrittenWholeAndReplacedByTheNextSave)
{
    TempDir folder;
    const std::string report = "<!DOCTYPE html>\n<p>Lernstand von M\xc3\xbcller</p>\n";
    EXPECT_EQ(ReportFolder::SaveIn(folder.Path(), kFile, report),
              "Bericht gespeichert: " + folder.Path() + "/" + kFile);
    EXPECT_EQ(ReadFile(folder.Path() + "/" + kFile), report);
    // The same day's second report replaces the first; a folder given with its slash.
    EXPECT_EQ(ReportFolder::SaveIn(folder.Path() + "//", kFile, "kurz"),
              "Bericht gespeichert: " + folder.Path() + "/" + kFile);
    EXPECT_EQ(ReadFile(folder.Path() + "/" + kFile), "kurz");
    EXPECT_EQ(Files(folder.Path()), std::vector<std::string>{kFile});
}

TEST(ReportFolder, FailuresAreToldInGermanAndLeaveNoFile)
{
    TempDir folder;
    const std::string missing = folder.Path() + "/fehlt";
    const std::string plainFile = folder.Path() + "/Brief.txt";
    std::ofstream(plainFile) << "Kein Ordner.\n";
    std::filesystem::create_directory(folder.Path() + "/" + kFile);
    const struct
    {
        std::string folder;
        std::string file;
        std::string reason;
    } cases[] = {
        {missing, kFile, "Den Ordner " + missing + " gibt es nicht."},
        {plainFile, kFile, "Den Ordner " + plainFile + " gibt es nicht."},
        {"", kFile, "Es gibt keinen Ordner f\xc3\xbcr Dokumente."},
        {folder.Path(), kFile,
         "In " + folder.Path() + " gibt es schon einen Ordner namens " + kFile + "."},
        {folder.Path(), "", " ist kein g\xc3\xbcltiger Dateiname."},
        {folder.Path(), "../Bericht.html", "../Bericht.html ist kein g\xc3\xbcltiger Dateiname."},
        {folder.Path(), "a/b.html", "a/b.html ist kein g\xc3\xbcltiger Dateiname."},
        {folder.Path(), ".versteckt", ".versteckt ist kein g\xc3\xbcltiger Dateiname."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReportFolder::SaveIn(c.folder, c.file, "<p>Bericht</p>"), kFailed + c.reason)
            << c.folder << " " << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(ReadFile(plainFile), "Kein Ordner.\n");
    EXPECT_EQ(Files(folder.Path()).size(), 2u);
    EXPECT_EQ(Files(folder.Path() + "/" + kFile).size(), 0u);
}

TEST(ReportFolder, ReadOnlyFolderIsToldAndGetsNoFile)
{
    TempDir folder;
    const std::string readOnly = folder.Path() + "/nur-lesen";
    ASSERT_TRUE(std::filesystem::create_directory(readOnly));
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    const std::optional<std::string> text = SaveInAsNobody(readOnly, "<p>Bericht</p>");
    ASSERT_EQ(chmod(readOnly.c_str(), 0755), 0);
    if (!text)
    {
        GTEST_SKIP() << "root could not become nobody";
    }
    EXPECT_EQ(*text, kFailed + "In den Ordner " + readOnly + " darf nicht geschrieben werden.");
    EXPECT_TRUE(Files(readOnly).empty());
}

TEST(ReportFolder, FullDiskIsToldAndLeavesNoPartOfTheFile)
{
    TempDir folder;
    const std::string small = folder.Path() + "/klein";
    ASSERT_TRUE(std::filesystem::create_directory(small));
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    {
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    }
    const std::string text = ReportFolder::SaveIn(small, kFile, std::string(64 * 1024, 'x'));
    const std::vector<std::string> files = Files(small);
    umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(text, kFailed + "Auf dem Datentr\xc3\xa4ger ist kein Platz mehr.");
    EXPECT_TRUE(files.empty());
}

class ReportFolderDocumentsTest : public testing::Test
{
protected:
    void SetUp() override { m_home = m_folder.Path() + "/home"; }

    // Makes a folder under the test's home.
    void Make(const std::string& relative)
    {
        std::filesystem::create_directories(m_home + "/" + relative);
    }
    void WriteDirs(const std::string& folder, const std::string& content)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user-dirs.dirs") << content;
    }

    TempDir m_folder;
    std::string m_home;
};

TEST_F(ReportFolderDocumentsTest, DocumentsFolderIsTheUserDirectoryThatExistsOrHome)
{
    Make("Dokumente");
    Make("Meine \"Dokumente\"");
    const std::string school = m_folder.Path() + "/Schule";
    std::filesystem::create_directories(school);
    const std::string documents = m_home + "/Dokumente";
    const std::pair<std::string, std::string> cases[] = {
        {"", m_home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", documents},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"", documents},
        {"XDG_DOCUMENTS_DIR=\"" + school + "\"\n", school},
        // The file's comments, other folders and blanks; the last line of the key counts, a
        // backslash takes the next character.
        {"# XDG_DOCUMENTS_DIR=\"" + school +
             "\"\nXDG_DESKTOP_DIR=\"$HOME/Dokumente\"\nXDG_DOCUMENTS_DIR=\"$HOME/Alt\"\n  "
             "XDG_DOCUMENTS_DIR = \"$HOME/Meine \\\"Dokumente\\\"\"\n",
         m_home + "/Meine \"Dokumente\""},
        // A folder that is not there, the home folder itself (the folder turned off), and
        // lines of another form: home.
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente2\"\n", m_home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", m_home},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", m_home},
        {"XDG_DOCUMENTS_DIR=\"Dokumente\"\n", m_home},
        {"XDG_DOCUMENTS_DIR=$HOME/Dokumente\n", m_home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\n", m_home},
        {"XDG_DOCUMENTS_DIRS=\"$HOME/Dokumente\"\n", m_home},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/Dokumente\"\n", m_home},
    };
    for (const auto& [content, expected] : cases)
    {
        WriteDirs(m_home + "/.config", content);
        EXPECT_EQ(ReportFolder::DocumentsFolderOf(m_home, ""), expected) << content;
    }

    // $XDG_CONFIG_HOME when it is absolute; home's .config otherwise.
    const std::string config = m_folder.Path() + "/config";
    WriteDirs(config, "XDG_DOCUMENTS_DIR=\"" + school + "\"\n");
    WriteDirs(m_home + "/.config", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(ReportFolder::DocumentsFolderOf(m_home, config), school);
    EXPECT_EQ(ReportFolder::DocumentsFolderOf(m_home, "config"), documents);
    EXPECT_EQ(ReportFolder::DocumentsFolderOf("", config), "");
}

TEST_F(ReportFolderDocumentsTest, SaveGoesToTheDocumentsFolderOfHome)
{
    Make("Dokumente");
    WriteDirs(m_home + "/.config", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The run's own HOME and XDG_CONFIG_HOME are put back afterwards.
    const auto saved = [](const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value)
    { value ? setenv(name, value->c_str(), 1) : unsetenv(name); };
    const std::optional<std::string> home = saved("HOME");
    const std::optional<std::string> config = saved("XDG_CONFIG_HOME");
    setenv("HOME", m_home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    const std::string documents = ReportFolder::DocumentsFolder();
    const std::string text = ReportFolder::Save(kFile, "<p>Bericht</p>");

    restore("HOME", home);
    restore("XDG_CONFIG_HOME", config);
    EXPECT_EQ(documents, m_home + "/Dokumente");
    EXPECT_EQ(text, "Bericht gespeichert: " + m_home + "/Dokumente/" + kFile);
    EXPECT_EQ(ReadFile(m_home + "/Dokumente/" + kFile), "<p>Bericht</p>");
}
} // namespace
