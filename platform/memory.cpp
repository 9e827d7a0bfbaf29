// Keeping freed memory for reuse during the start-up passes. With glibc,
// buffers above the mmap threshold (and freed memory at the top of the
// heap) go back to the system at once, so every picture's megabytes would
// be faulted in page by page again; raising both thresholds keeps them.
#include "platform/platform.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemory(bool keep) {
#if defined(__GLIBC__)
  if (keep) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  } else {
    mallopt(M_TRIM_THRESHOLD, 128 << 10);  // glibc's default
    malloc_trim(0);
  }
#else
  (void)keep;
#endif
}

}  // namespace platform
