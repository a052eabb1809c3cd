// CFramework: placeholder until the framework lands.
#include "app/CFramework.h"

void CFramework::Quit() {}
