#include "game/prepare.h"

void PreparePictureFolder() {}
