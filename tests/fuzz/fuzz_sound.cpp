// libFuzzer target: the Ogg Vorbis sound loader.
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Enforce(fuzzcheck::Sound(data, size));
  return 0;
}
