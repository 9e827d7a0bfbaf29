#include "game/side_panel.h"

void SidePanel() {}
void QuitDialog() {}
