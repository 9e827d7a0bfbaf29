// Internal hooks for tests only: the game never calls these.
#pragma once

#include <cstdint>

namespace platform::testing {

// Makes every following JPEG save fail like a broken encoder or a full disk
// once this many bytes have reached the file; a negative value (the default)
// switches the failure off.
void SetJpegWriteFailAfter(int64_t bytes);

}  // namespace platform::testing
