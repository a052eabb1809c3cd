// CGame: construction and destruction of the game record, and the kind of problem it is
// set to. Everything it owns is loaded by Init and released by Free; the constructor only
// leaves it safe to pass to Free.
#include "game/CGame.h"

CGame::CGame() = default;

CGame::~CGame() = default;

ProblemKind CGame::CurrentKind() const
{
    if (m_timesMode)
    {
        return m_divisionMode ? PK_DIVIDE : PK_TIMES;
    }
    return m_additionMode ? PK_PLUS : PK_MINUS;
}

const char* CGame::ModeName() const
{
    switch (CurrentKind())
    {
    case PK_MINUS:
        return "minus";
    case PK_TIMES:
        return "mal";
    case PK_DIVIDE:
        return "geteilt";
    default:
        return "plus";
    }
}
