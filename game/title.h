// Title menu over the scrolling credits.
#pragma once

void TitleMenu();
