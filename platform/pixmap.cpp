// Pixmaps: the PNG and JPEG readers, format conversion, flipping, single
// pixels, bilinear resizing and saving as JPEG without risking the file.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "platform/codec.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool Valid(const TPixmap& pm) {
  return pm && pm->width > 0 && pm->height > 0 &&
         (pm->format == PF_I8 || pm->format == PF_RGB888 || pm->format == PF_RGBA8888) &&
         pm->pixels.size() >= static_cast<size_t>(pm->Pitch()) * static_cast<size_t>(pm->height);
}

TPixmap NewPixmap(int width, int height, PixelFormat format) {
  auto pm = std::make_shared<Pixmap>();
  pm->width = width;
  pm->height = height;
  pm->format = format;
  pm->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(format));
  return pm;
}

uint8_t Luma(int r, int g, int b) { return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000); }

// decode's result for the source's bytes; empty (nullptr, false) when they
// cannot be read.
template <typename Decode>
auto LoadWith(const std::string& source, Decode decode) -> decltype(decode(nullptr, size_t{0})) {
  if (source.rfind("incbin::", 0) == 0) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!FindAsset(source, &data, &size)) return {};
    return decode(data, size);
  }
  std::vector<uint8_t> bytes;
  if (!ReadSource(source, bytes)) return {};
  return decode(bytes.data(), bytes.size());
}

}  // namespace

TPixmap CreatePixmap(int width, int height, PixelFormat format) {
  if (width <= 0 || height <= 0 || !codec::SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return nullptr;
  if (format != PF_I8 && format != PF_RGB888 && format != PF_RGBA8888) return nullptr;
  try {
    return NewPixmap(width, height, format);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

TPixmap LoadPixmapPNG(const std::string& source) { return LoadWith(source, codec::DecodePNG); }
TPixmap LoadPixmapPNGFromMemory(const uint8_t* data, size_t size) { return codec::DecodePNG(data, size); }
TPixmap LoadPixmapJPEG(const std::string& source) { return LoadWith(source, codec::DecodeJPEG); }
TPixmap LoadPixmapJPEGFromMemory(const uint8_t* data, size_t size) { return codec::DecodeJPEG(data, size); }
TPixmap LoadPixmapAnyFromMemory(const uint8_t* data, size_t size) { return codec::DecodeAny(data, size); }

int PixmapWidth(const TPixmap& pixmap) { return pixmap ? pixmap->width : 0; }
int PixmapHeight(const TPixmap& pixmap) { return pixmap ? pixmap->height : 0; }

TPixmap ConvertPixmap(const TPixmap& pixmap, PixelFormat format) {
  if (!Valid(pixmap)) return nullptr;
  if (format != PF_I8 && format != PF_RGB888 && format != PF_RGBA8888) return nullptr;
  TPixmap out;
  try {
    out = NewPixmap(pixmap->width, pixmap->height, format);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const size_t count = static_cast<size_t>(pixmap->width) * static_cast<size_t>(pixmap->height);
  const int from = pixmap->format, to = format;
  const uint8_t* s = pixmap->pixels.data();
  uint8_t* d = out->pixels.data();
  if (from == to) {
    std::memcpy(d, s, count * static_cast<size_t>(from));
    return out;
  }
  for (size_t i = 0; i < count; ++i, s += from, d += to) {
    uint8_t r, g, b, a = 255;
    if (from == PF_I8) {
      r = g = b = s[0];
    } else {
      r = s[0], g = s[1], b = s[2];
      if (from == PF_RGBA8888) a = s[3];
    }
    if (to == PF_I8) {
      d[0] = Luma(r, g, b);
    } else {
      d[0] = r, d[1] = g, d[2] = b;
      if (to == PF_RGBA8888) d[3] = a;
    }
  }
  return out;
}

TPixmap YFlipPixmap(const TPixmap& pixmap) {
  if (!Valid(pixmap)) return nullptr;
  TPixmap out;
  try {
    out = NewPixmap(pixmap->width, pixmap->height, pixmap->format);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const size_t pitch = static_cast<size_t>(pixmap->Pitch());
  for (int y = 0; y < pixmap->height; ++y) std::memcpy(out->Row(y), pixmap->Row(pixmap->height - 1 - y), pitch);
  return out;
}

uint32_t ReadPixel(const TPixmap& pixmap, int x, int y) {
  if (!Valid(pixmap) || x < 0 || y < 0 || x >= pixmap->width || y >= pixmap->height) return 0;
  const uint8_t* p = pixmap->Row(y) + static_cast<size_t>(x) * pixmap->format;
  switch (pixmap->format) {
    case PF_I8:
      return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[0]} << 8) | p[0];
    case PF_RGB888:
      return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    case PF_RGBA8888:
      return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return 0;
}

void WritePixel(const TPixmap& pixmap, int x, int y, uint32_t argb) {
  if (!Valid(pixmap) || x < 0 || y < 0 || x >= pixmap->width || y >= pixmap->height) return;
  uint8_t* p = pixmap->Row(y) + static_cast<size_t>(x) * pixmap->format;
  const uint8_t a = static_cast<uint8_t>(argb >> 24), r = static_cast<uint8_t>(argb >> 16),
                g = static_cast<uint8_t>(argb >> 8), b = static_cast<uint8_t>(argb);
  switch (pixmap->format) {
    case PF_I8:
      p[0] = Luma(r, g, b);
      break;
    case PF_RGB888:
      p[0] = r, p[1] = g, p[2] = b;
      break;
    case PF_RGBA8888:
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      break;
  }
}

// ---------------------------------------------------------------- resize

namespace {

// Fixed point: weights in 1/4096. The horizontal pass keeps 7 fraction bits
// (15-bit values), so the vertical pass multiplies 16-bit numbers into
// 32-bit sums, which vectorises well; the result is the exact formula to
// well within one level.
constexpr int kWeightBits = 12;
constexpr uint32_t kOne = 1u << kWeightBits;
constexpr int kDropBits = 5;  // horizontal: 8 + 12 - 5 = 15 bits
constexpr int kFinalShift = 2 * kWeightBits - kDropBits;

// For one target index: the byte offsets of its two source samples and the
// weight of the second.
struct Tap {
  int32_t first, second;
  uint32_t weight;
};

std::vector<Tap> MakeTaps(int src, int dst, int stride) {
  std::vector<Tap> taps(static_cast<size_t>(dst));
  const double ratio = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    double s = (d + 0.5) * ratio - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(src - 1));
    const int i0 = static_cast<int>(s);
    const int i1 = std::min(i0 + 1, src - 1);
    auto w = static_cast<uint32_t>(std::lround((s - i0) * kOne));
    taps[static_cast<size_t>(d)] = Tap{i0 * stride, (w ? i1 : i0) * stride, w};
  }
  return taps;
}

// One source row resampled horizontally. out needs one spare value at the
// end (the vector path writes four values per pixel of three).
template <int C>
void HorizontalPass(const uint8_t* __restrict src, const Tap* __restrict taps, size_t count,
                    uint16_t* __restrict out) {
  constexpr uint32_t kRound = 1u << (kDropBits - 1);
#if defined(__SSE2__) || defined(_M_X64)
  if constexpr (C == 3 || C == 4) {
    // Per pixel: the four bytes at either tap interleaved as 16-bit pairs,
    // one multiply-add against (w0, w1) gives all channels at once.
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(static_cast<int>(kRound));
    for (size_t x = 0; x < count; ++x, out += C) {
      uint32_t a, b;
      std::memcpy(&a, src + taps[x].first, 4);
      std::memcpy(&b, src + taps[x].second, 4);
      const __m128i pairs = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))), zero);
      const uint32_t w1 = taps[x].weight, w0 = kOne - w1;
      const __m128i weights = _mm_set1_epi32(static_cast<int>((w1 << 16) | w0));
      __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), round), kDropBits);
      sum = _mm_packs_epi32(sum, sum);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), sum);
    }
    return;
  }
#endif
  for (size_t x = 0; x < count; ++x, out += C) {
    const uint8_t* a = src + taps[x].first;
    const uint8_t* b = src + taps[x].second;
    const uint32_t w1 = taps[x].weight, w0 = kOne - w1;
    for (int c = 0; c < C; ++c) out[c] = static_cast<uint16_t>((a[c] * w0 + b[c] * w1 + kRound) >> kDropBits);
  }
}

void VerticalPass(const uint16_t* __restrict r0, const uint16_t* __restrict r1, uint16_t w1, size_t count,
                  uint8_t* __restrict out) {
  const uint16_t w0 = static_cast<uint16_t>(kOne - w1);
  constexpr uint32_t kRound = 1u << (kFinalShift - 1);
  size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  // Eight values at a time: the two rows' values interleaved as 16-bit
  // pairs (at most 15 bits each), one multiply-add against (w0, w1) each.
  const __m128i weights = _mm_set1_epi32(static_cast<int>((uint32_t{w1} << 16) | w0));
  const __m128i round = _mm_set1_epi32(static_cast<int>(kRound));
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), round), kFinalShift);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), round), kFinalShift);
    const __m128i words = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < count; ++i)
    out[i] = static_cast<uint8_t>((uint32_t{r0[i]} * w0 + uint32_t{r1[i]} * w1 + kRound) >> kFinalShift);
}

using HorizontalFn = void (*)(const uint8_t*, const Tap*, size_t, uint16_t*);

HorizontalFn HorizontalFor(PixelFormat format) {
  switch (format) {
    case PF_I8: return HorizontalPass<1>;
    case PF_RGB888: return HorizontalPass<3>;
    case PF_RGBA8888: return HorizontalPass<4>;
  }
  return nullptr;
}

// The resize fed with the source rows one by one, top to bottom: a target
// row is written as soon as the rows it samples have arrived, and only the
// last two sampled rows are kept (horizontally resampled), so the source
// never has to be whole in memory. Every row must be readable for
// codec::kRowSlack bytes past its end (the vector path reads whole words).
class RowResizer {
 public:
  // dst has its size and format already. Throws std::bad_alloc.
  RowResizer(int srcWidth, int srcHeight, Pixmap& dst)
      : dst_(dst),
        horizontal_(HorizontalFor(dst.format)),
        xTaps_(MakeTaps(srcWidth, dst.width, dst.format)),
        yTaps_(MakeTaps(srcHeight, dst.height, 1)),
        values_(static_cast<size_t>(dst.width) * dst.format),
        older_(values_ + 1),
        newer_(values_ + 1) {}

  void Row(const uint8_t* row) {
    const int y = sourceRow_++;
    // Taps only move down: a row the next target row does not begin at or
    // before is sampled by no target row at all.
    if (next_ >= dst_.height || yTaps_[static_cast<size_t>(next_)].first > y) return;
    std::swap(older_, newer_);
    horizontal_(row, xTaps_.data(), xTaps_.size(), newer_.data());
    for (; next_ < dst_.height && yTaps_[static_cast<size_t>(next_)].second == y; ++next_) {
      const Tap& t = yTaps_[static_cast<size_t>(next_)];
      // A second tap of weight 0 is the first one: this row alone.
      VerticalPass(t.weight ? older_.data() : newer_.data(), newer_.data(), static_cast<uint16_t>(t.weight), values_,
                   dst_.Row(next_));
    }
  }

  bool Done() const { return next_ == dst_.height; }

 private:
  Pixmap& dst_;
  HorizontalFn horizontal_;
  std::vector<Tap> xTaps_, yTaps_;
  size_t values_;
  // The last two sampled source rows, resampled; one spare value each
  // for the vector path.
  std::vector<uint16_t> older_, newer_;
  int sourceRow_ = 0;
  int next_ = 0;  // the next target row to write
};

// Resizes a JPEG's rows as they are decoded.
class ResizingSink final : public codec::RowSink {
 public:
  ResizingSink(int width, int height, const std::function<bool(int, int)>& wanted)
      : width_(width), height_(height), wanted_(wanted) {}

  bool Start(int width, int height, PixelFormat format) override {
    if (wanted_ && !wanted_(width, height)) return false;
    try {
      out_ = NewPixmap(width_, height_, format);
      resizer_.emplace(width, height, *out_);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  void Row(const uint8_t* row) override { resizer_->Row(row); }

  TPixmap Result() const { return resizer_ && resizer_->Done() ? out_ : nullptr; }

 private:
  int width_, height_;
  const std::function<bool(int, int)>& wanted_;
  TPixmap out_;
  std::optional<RowResizer> resizer_;
};

}  // namespace

TPixmap ResizePixmap(const TPixmap& pixmap, int width, int height) {
  if (!Valid(pixmap) || width <= 0 || height <= 0 ||
      !codec::SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return nullptr;
  try {
    TPixmap out = NewPixmap(width, height, pixmap->format);
    RowResizer resizer(pixmap->width, pixmap->height, *out);
    for (int y = 0; y + 1 < pixmap->height; ++y) resizer.Row(pixmap->Row(y));
    // The rows before it have the next row as their slack; the last one
    // is read from a padded copy.
    std::vector<uint8_t> lastRow(static_cast<size_t>(pixmap->Pitch()) + codec::kRowSlack);
    std::memcpy(lastRow.data(), pixmap->Row(pixmap->height - 1), static_cast<size_t>(pixmap->Pitch()));
    resizer.Row(lastRow.data());
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

TPixmap LoadPixmapJPEGResized(const std::string& source, int width, int height,
                              const std::function<bool(int, int)>& wanted) {
  if (width <= 0 || height <= 0 ||
      !codec::SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return nullptr;
  ResizingSink sink(width, height, wanted);
  const bool ok = LoadWith(source, [&](const uint8_t* data, size_t size) {
    return codec::DecodeJPEGRows(data, size, sink);
  });
  return ok ? sink.Result() : nullptr;
}

// ---------------------------------------------------------------- saving

namespace {

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// The file the save really replaces. A symbolic link is written through
// only when the file it names lies in the link's own folder (a picture
// folder linking to a sibling): the link stays a link and its target gets
// the new picture. A link that leads out of the folder, or nowhere, is
// refused, so saving never changes a file elsewhere on the disk and never
// silently turns the link into a file.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists) {
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    exists = false;
    target = path;
    return true;
  }
  exists = true;
  target = path;
  if (S_ISLNK(st.st_mode)) {
    std::string resolved = RealPath(path);
    std::string folder = RealPath(DirName(path));
    if (resolved.empty() || folder.empty() || DirName(resolved) != folder) return false;
    if (stat(resolved.c_str(), &st) != 0) return false;
    target = resolved;
  }
  if (!S_ISREG(st.st_mode)) return false;
  // A write-protected file stays as it is, whoever we run as (root passes
  // access() regardless of the permission bits).
  if (access(target.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return true;
}

// The hidden name a save writes to before its rename: a dot, the target's
// name cut to leave room for the rest, a dot and mkostemp's six letters and
// digits.
constexpr size_t kTempRandom = 6;
constexpr size_t kTempExtra = 2 + kTempRandom;

// How much of the target's name a temporary name keeps in a folder whose
// names may be nameMax long.
size_t TempStemRoom(long nameMax) {
  if (nameMax <= 0) nameMax = NAME_MAX;
  return static_cast<size_t>(nameMax) > kTempExtra ? static_cast<size_t>(nameMax) - kTempExtra : 0;
}

bool IsTempRandomChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether name is a temporary name of the save for a name savedName
// accepts. A cut name says too little of what it was made for: it counts
// only beside the picture it was made for, which an interrupted save leaves.
bool IsTempName(const std::string& name, size_t room, const std::vector<std::string>& folder,
                const std::function<bool(const std::string&)>& savedName) {
  if (name.size() < kTempExtra + 1 || name.front() != '.') return false;
  const size_t dot = name.size() - kTempRandom - 1;
  if (name[dot] != '.' || !std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(), IsTempRandomChar))
    return false;
  const std::string stem = name.substr(1, dot - 1);
  if (stem.size() > room) return false;
  if (savedName(stem)) return true;
  if (stem.size() != room) return false;
  return std::any_of(folder.begin(), folder.end(), [&](const std::string& other) {
    return other.size() > room && other.compare(0, room, stem) == 0 && savedName(other);
  });
}

// A plain file, not a link, holding nothing or the beginning of a JPEG
// file: all that a save that stopped midway can have written.
bool HoldsUnfinishedSave(int folder, const std::string& name) {
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened;
  uint8_t head[3] = {};
  ssize_t got = -1;
  if (fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino)
    got = read(fd, head, sizeof head);
  close(fd);
  static const uint8_t kJpegStart[3] = {0xFF, 0xD8, 0xFF};
  return got >= 0 && std::memcmp(head, kJpegStart, static_cast<size_t>(got)) == 0;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The new file must belong to whoever the old one belonged to: replaced by a
// file of ours, another user's picture would no longer be theirs to open.
// Only root may give a file away, so an ordinary user's rewrite of such a
// picture is refused, as for a write-protected one.
bool TakeOwner(int fd, const struct stat& original) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if (now.st_uid == original.st_uid && now.st_gid == original.st_gid) return true;
  return fchown(fd, original.st_uid, original.st_gid) == 0;
}

// Set last: a change of owner, or a write by an ordinary user, may clear
// the set-id bits. The result is checked, since fchmod drops a set-group-id
// bit silently when we are not in the file's group.
bool TakePermissions(int fd, const struct stat& original) {
  if (fchmod(fd, original.st_mode & 07777) != 0) return false;
  struct stat now;
  return fstat(fd, &now) == 0 && now.st_uid == original.st_uid && now.st_gid == original.st_gid &&
         (now.st_mode & 07777) == (original.st_mode & 07777);
}

}  // namespace

bool SavePixmapJPEG(const TPixmap& pixmap, const std::string& path, int quality) {
  if (!Valid(pixmap) || path.empty()) return false;
  std::string target;
  struct stat st;
  bool exists = false;
  if (!ResolveTarget(path, target, st, exists)) return false;

  // The new picture goes into a hidden file beside the target and replaces
  // it by rename only when complete: a failure at any point leaves the
  // player's picture as it was.
  std::string slashDir = DirName(target);
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // The dot and the random suffix must fit too: a picture whose name is as
  // long as the folder allows gets a shortened temporary name.
  const size_t room = TempStemRoom(pathconf(slashDir.c_str(), _PC_NAME_MAX));
  if (base.size() > room) base.resize(room);
  std::string temp = (slashDir == "/" ? "/" : slashDir + "/") + "." + base + "." + std::string(kTempRandom, 'X');
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;

  // Before the encoding, which is wasted on a picture we may not give back.
  bool ok = !exists || TakeOwner(fd, st);
  if (ok) ok = codec::EncodeJPEG(*pixmap, quality, fd);
  if (ok) ok = exists ? TakePermissions(fd, st) : fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  // On the disk before the rename: after a power cut the name must not
  // lead to a file whose data never arrived.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

void RemoveSaveLeftovers(const std::string& folder, const std::function<bool(const std::string&)>& savedName) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const size_t room = TempStemRoom(fpathconf(dir, _PC_NAME_MAX));
  const std::vector<std::string> names = ReadDir(folder);
  for (const std::string& name : names) {
    if (IsTempName(name, room, names, savedName) && HoldsUnfinishedSave(dir, name)) unlinkat(dir, name.c_str(), 0);
  }
  close(dir);
}

}  // namespace platform
