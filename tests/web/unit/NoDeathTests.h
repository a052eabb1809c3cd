// Read before every file of the web build's unit suite: GoogleTest has no death tests where
// a test cannot start a child process (under node, as in a page), and leaves their macros
// out. Here a death test is skipped where it stands, and says so; the suite's filter leaves
// those tests out by name as well (tests/web/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#define QUORBEL_NO_DEATH_TEST GTEST_SKIP() << "no child processes for death tests under emscripten"
#define EXPECT_EXIT(statement, predicate, regex) QUORBEL_NO_DEATH_TEST
#define ASSERT_EXIT(statement, predicate, regex) QUORBEL_NO_DEATH_TEST
#define EXPECT_DEATH(statement, regex) QUORBEL_NO_DEATH_TEST
#define ASSERT_DEATH(statement, regex) QUORBEL_NO_DEATH_TEST
