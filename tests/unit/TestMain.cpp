// The unit tests' entry: SDL's dummy drivers, and no X display, so that a message box can
// never block a test; the working directory is the build folder with the baked assets.
// Death tests run their statement in a new run of this program, and every temporary file
// of the tests goes into one folder that the first run removes at its end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A forked child would inherit the locks SDL's audio thread may hold at that moment but
    // not the thread, and wait forever for one of them; a new run of the program starts
    // clean. (Set before InitGoogleTest, so that the command line can still choose.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);

    // A death test's run sets its test up anew and ends inside the statement, without
    // removing the temporary folders it made: it inherits TMPDIR, a folder of the first run
    // that is removed with everything in it when that run ends. Others may pass through it:
    // some tests reach their files as the user "nobody".
    std::string folder;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (!error && GTEST_FLAG_GET(internal_run_death_test).empty())
    {
        std::string pattern = (base / "quorbel-tests-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            folder = pattern;
            if (chmod(folder.c_str(), 0755) != 0 || setenv("TMPDIR", folder.c_str(), 1) != 0)
            {
                std::filesystem::remove_all(folder, error);
                folder.clear();
            }
        }
    }
    const int result = RUN_ALL_TESTS();
    if (!folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return result;
}
