// The picture folder preparation pass run at every start.
#pragma once

void PreparePictureFolder();
