// Picture fixtures for the catalogue, reflection and preparation tests: a
// fresh temporary folder to work in, PNG and JPEG files from the shared
// picture writers, and a look into written JPEG files.
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/picture_writers.h"

namespace fixtures {

namespace fs = std::filesystem;

// A fresh folder that is the current directory while the object lives.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessaro-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    path_ = buffer.data();
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~TempDir() {
    std::error_code error;
    fs::current_path(previous_, error);
    // Undo write protection so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

// RGBA of pixel (x, y) as 0xAARRGGBB.
using PixelFn = std::function<uint32_t(int x, int y)>;

// An opaque picture with plenty of detail; green never near 0, so no pixel
// comes close to the magenta mask colour.
inline uint32_t Pattern(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((x * 7 + y) & 255) << 16 |
         static_cast<uint32_t>(32 + (y * 5) % 200) << 8 | static_cast<uint32_t>((x ^ y) & 255);
}

namespace detail {
inline void WriteEncoded(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}
}  // namespace detail

// Writes a PNG, with alpha when `alpha` is set (8 bits per channel).
inline void WritePng(const std::string& path, int w, int h, const PixelFn& pixel, bool alpha = false) {
  picwrite::PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  const int channels = alpha ? 4 : 3;
  spec.rows.resize(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      uint8_t* d = spec.rows.data() + (static_cast<size_t>(y) * w + x) * channels;
      d[0] = static_cast<uint8_t>(p >> 16);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p);
      if (alpha) d[3] = static_cast<uint8_t>(p >> 24);
    }
  const std::vector<uint8_t> bytes = picwrite::EncodePNG(spec);
  ASSERT_FALSE(bytes.empty()) << "libpng failed on " << path;
  detail::WriteEncoded(path, bytes);
}

// Writes a baseline JPEG with 1 (grey: the red channel), 3 or 4 (CMYK)
// components.
inline void WriteJpeg(const std::string& path, int w, int h, const PixelFn& pixel, int components = 3,
                      int quality = 90) {
  std::vector<uint8_t> samples(static_cast<size_t>(w) * h * components);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y);
      uint8_t* d = samples.data() + (static_cast<size_t>(y) * w + x) * components;
      d[0] = static_cast<uint8_t>(p >> 16);
      if (components >= 3) {
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
      }
      if (components == 4) d[3] = static_cast<uint8_t>(p >> 24);
    }
  detail::WriteEncoded(path, picwrite::EncodeJPEG(w, h, components, samples, quality));
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a JPEG file's header says.
struct JpegInfo {
  bool ok = false;
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  int lumaDcQuant = 0;  // first entry of the first quantisation table
};

namespace detail {
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
inline void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
}  // namespace detail

inline JpegInfo ReadJpegInfo(const std::string& path) {
  JpegInfo result;
  std::vector<uint8_t> bytes = ReadBytes(path);
  if (bytes.empty()) return result;
  jpeg_decompress_struct cinfo;
  detail::JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = detail::OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegInfo{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    result.ok = true;
    result.width = static_cast<int>(cinfo.image_width);
    result.height = static_cast<int>(cinfo.image_height);
    result.components = cinfo.num_components;
    result.progressive = cinfo.progressive_mode != 0;
    if (cinfo.quant_tbl_ptrs[0]) result.lumaDcQuant = cinfo.quant_tbl_ptrs[0]->quantval[0];
  }
  jpeg_destroy_decompress(&cinfo);
  return result;
}

inline bool StartsWithPngSignature(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  return bytes.size() >= 8 && std::equal(kSig, kSig + 8, bytes.begin());
}

// The entries of a folder, unordered.
inline std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The game window as start-up leaves it for the catalogue pass.
inline void OpenGameWindow() {
  ASSERT_TRUE(platform::OpenWindow(800, 600, true, 60));
  platform::SetMaskColor(255, 0, 255);
}

}  // namespace fixtures
