// libFuzzer target: the PNG pixmap reader.
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Enforce(fuzzcheck::Png(data, size));
  return 0;
}
