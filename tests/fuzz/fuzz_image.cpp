// libFuzzer target: loading an image by its content (PNG, JPEG, BMP, TGA).
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Enforce(fuzzcheck::Image(data, size));
  return 0;
}
