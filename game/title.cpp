#include "game/title.h"

void TitleMenu() {}
