// CGame: construction and destruction of the game record. Everything it owns is loaded
// by Init and released by Free; the constructor only leaves it safe to pass to Free.
#include "game/CGame.h"

CGame::CGame() = default;

CGame::~CGame() = default;
