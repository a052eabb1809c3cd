// ProblemKind: the four kinds of problem an apple can carry. The numbers are stable: the
// practice record in the score database stores them.
#pragma once

enum ProblemKind
{
    PK_PLUS = 0,   // "a + b"
    PK_MINUS = 1,  // "a - b"
    PK_TIMES = 2,  // "a · b"
    PK_DIVIDE = 3, // "a : b"
};
