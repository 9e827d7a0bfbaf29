// Directory listing, current directory and the program's own directory.
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace platform {

// The names come in readdir's order, unsorted. A folder that cannot be opened, an empty one and
// one whose listing ran out of memory give the same empty list.
std::vector<std::string> ReadDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  try {
    while (struct dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      names.emplace_back(entry->d_name);
    }
  } catch (const std::bad_alloc&) {
    names.clear();
  }
  closedir(dir);
  return names;
}

bool ChangeDir(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string CurrentDir() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // Only ERANGE, a buffer too small, is retried with twice the room; other errors, or a buffer
    // already past 1 MiB, give an empty string.
    if (errno != ERANGE || buffer.size() > (size_t{1} << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::string AppDir() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return CurrentDir();
    // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
    // may be incomplete and is read again into a larger one.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      break;
    }
    if (buffer.size() > (size_t{1} << 20)) return CurrentDir();
    buffer.resize(buffer.size() * 2);
  }
  size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return CurrentDir();
  // For "/game" the slash is at 0, and cutting there would leave an empty path.
  if (slash == 0) return "/";
  buffer.resize(slash);
  return buffer;
}

}  // namespace platform
