// The embedded-asset registry and ReadSource, the one way every loader reads
// its bytes: "incbin::NAME" from the registry, anything else from a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <new>
#include <string_view>

#include "platform/platform.h"
#include "platform/testing_hooks.h"

namespace platform {

namespace {

struct AssetView {
  const uint8_t* data;
  size_t size;
};

std::map<std::string, AssetView, std::less<>>& Registry() {
  static std::map<std::string, AssetView, std::less<>> registry;
  return registry;
}

constexpr std::string_view kIncbin = "incbin::";

// Nothing we load comes close; refuses to pull a huge file into memory.
constexpr off_t kMaxFileBytes = off_t{1} << 30;

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  // O_NONBLOCK so that a FIFO in the picture folder cannot hang the game.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    close(fd);
    return false;
  }
  bool ok = true;
  try {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // A file that shrank while we read it is read as far as it goes.
    out.resize(done);
  } catch (const std::bad_alloc&) {
    out.clear();
    ok = false;
  }
  close(fd);
  return ok;
}

}  // namespace

void RegisterAsset(const std::string& name, const uint8_t* data, size_t size) {
  Registry().emplace(name, AssetView{data, size});  // keeps the first data
}

bool FindAsset(const std::string& name, const uint8_t** data, size_t* size) {
  std::string_view key = name;
  if (key.substr(0, kIncbin.size()) == kIncbin) key.remove_prefix(kIncbin.size());
  auto& registry = Registry();
  auto it = registry.find(key);
  if (it == registry.end()) return false;
  if (data) *data = it->second.data;
  if (size) *size = it->second.size;
  return true;
}

bool ReadSource(const std::string& source, std::vector<uint8_t>& out) {
  out.clear();
  if (std::string_view(source).substr(0, kIncbin.size()) == kIncbin) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindAsset(source, &data, &size)) return false;
    try {
      out.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      out.clear();
      return false;
    }
    return true;
  }
  return ReadFile(source, out);
}

namespace testing {
void ClearAssetRegistry() { Registry().clear(); }
}  // namespace testing

}  // namespace platform
