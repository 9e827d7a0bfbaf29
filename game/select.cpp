#include "game/select.h"

platform::TImage SelectedMotive;

void PictureSelect() {}
void BuildBoard() {}
