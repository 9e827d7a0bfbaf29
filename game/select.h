// Picture selection and grid size.
#pragma once

#include "platform/platform.h"

// The chosen picture; written only by the selection screen.
extern platform::TImage SelectedMotive;

void PictureSelect();
// The confirmation's board construction: new arrays for the current
// PiecesX, then CutPieces of SelectedMotive.
void BuildBoard();
