// Internal hooks for tests only: the game never calls these.
#pragma once

#include <cstdint>

namespace platform::testing {

// Makes every following JPEG save fail like a broken encoder or a full disk
// once this many bytes have reached the file; a negative value (the default)
// switches the failure off.
void SetJpegWriteFailAfter(int64_t bytes);

// Puts the layer back as a fresh process finds it, so that a test run in one
// process with others sees nothing of them: no asset registered, input,
// drawing state, back buffer, font choice, window title, random sequence and
// mixer as at program start, the headless backend in use with its clock at 0
// and nothing scripted, and no simulated JPEG failure.
void ResetToProgramStart();

// The parts of ResetToProgramStart kept in the files that own the state.
void ClearAssetRegistry();
void ResetInput();
void ResetCanvas();
void ResetRandom();
void ResetMixer();

}  // namespace platform::testing
