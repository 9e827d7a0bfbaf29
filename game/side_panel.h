// The play screen's side panel buttons and the quit dialog.
#pragma once

void SidePanel();
void QuitDialog();
