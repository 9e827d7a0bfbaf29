// The picture folder preparation run at every start: pictures that are too
// large, or whose names do not begin with "Puzzle", become 512x512 JPEGs of
// quality 75 under their own names.
#include "game/prepare.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "game/motives.h"
#include "platform/platform.h"

using namespace platform;

namespace {

constexpr int kPreparedSize = 512;
constexpr int kPreparedQuality = 75;

// Only a plain file of the folder itself is ever rewritten: a link (perhaps
// to a picture somewhere else, perhaps to nothing) or a folder is left as it is.
bool IsPlainFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::symlink_status(name, error).type() == std::filesystem::file_type::regular;
}

std::string LowerTail(const std::string& name) {
  std::string tail = name.size() > 4 ? name.substr(name.size() - 4) : name;
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail;
}

bool NeedsPreparing(const std::string& name, int width, int height) {
  return width > kPreparedSize || height > kPreparedSize || name.compare(0, 6, "Puzzle") != 0;
}

void PreparePicture(const std::string& name) {
  if (!IsPlainFile(name)) return;
  // The reader is chosen by the extension alone, not by the content.
  TPixmap resized;
  if (LowerTail(name) == ".png") {
    const TPixmap picture = LoadPixmapPNG(name);
    if (!picture || !NeedsPreparing(name, PixmapWidth(picture), PixmapHeight(picture))) return;
    resized = ResizePixmap(picture, kPreparedSize, kPreparedSize);
  } else {
    // Decided from the header; a photograph is never held whole.
    resized = LoadPixmapJPEGResized(name, kPreparedSize, kPreparedSize,
                                    [&](int width, int height) { return NeedsPreparing(name, width, height); });
  }
  // Unreadable for its reader, or prepared already: left as it is.
  if (!resized) return;
  // A failed save keeps the file as it was; nothing more to do about it.
  SavePixmapJPEG(resized, name, kPreparedQuality);
}

}  // namespace

void PreparePictureFolder() {
  // A rewrite cut off by a kill or a power cut left its hidden temporary
  // file; nothing else would ever remove it.
  RemoveSaveLeftovers("Motives/", IsPictureFile);
  // Every picture needs buffers of megabytes for a moment: reuse them.
  KeepFreedMemory(true);
  WalkPictureFolder(PreparePicture);
  KeepFreedMemory(false);
}
