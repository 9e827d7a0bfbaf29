// JPEG decoding and encoding through the libjpeg API (libjpeg-turbo).
// libjpeg reports errors through error_exit, which must not return: we
// longjmp back to the function that started the job.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/codec.h"
#include "platform/testing_hooks.h"

namespace platform::codec {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Silent. Picture data that ends early (a file cut short, or a header that
// claims more pixels than the data holds) is an error for us, not a
// warning: libjpeg would pad the rest with grey and call it a picture.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
    ErrorExit(cinfo);
}
void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = ErrorExit;
  err->pub.emit_message = EmitMessage;
  err->pub.output_message = OutputMessage;
}

// A progressive file with thousands of tiny scans is a denial of service,
// not a picture.
constexpr int kMaxScans = 1000;
void ScanLimit(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) ErrorExit(cinfo);
  }
}

// ---------------------------------------------------------------- decoding

struct DecodeJob {
  ErrorManager err;
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr progress;
  bool created = false;
  bool rgba = false;  // RGBA8888 with opaque alpha instead of the natural format
  bool keyed = false;  // RGBA only: pixels of the colour key get alpha 0
  uint32_t key = 0;
  TPixmap pixmap;
  size_t rowsAllocated = 0;
  RowSink* sink = nullptr;  // rows go there instead of into pixmap
  std::vector<uint8_t> chunk;  // the sink's rows as decoded, a few at a time
};

// Pixel memory grows with the rows actually decoded, so a small file that
// claims a huge picture fails long before it could reserve it all.
bool GrowRows(DecodeJob* job, size_t needed) {
  Pixmap& pm = *job->pixmap;
  size_t height = static_cast<size_t>(pm.height);
  size_t pitch = static_cast<size_t>(pm.Pitch());
  if (needed <= job->rowsAllocated) return true;
  size_t rows = std::min(height, std::max(needed, job->rowsAllocated * 2));
  try {
    pm.pixels.resize(rows * pitch);
  } catch (const std::bad_alloc&) {
    return false;
  }
  job->rowsAllocated = rows;
  return true;
}

bool StartPixmap(DecodeJob* job, size_t fileSize) {
  try {
    auto pixmap = std::make_shared<Pixmap>();
    pixmap->width = static_cast<int>(job->cinfo.output_width);
    pixmap->height = static_cast<int>(job->cinfo.output_height);
    pixmap->format = job->rgba ? PF_RGBA8888 : job->cinfo.output_components == 1 ? PF_I8 : PF_RGB888;
    job->pixmap = std::move(pixmap);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Ordinary photographs compress far less than 64:1, so they get their
  // memory in one piece.
  size_t pitch = static_cast<size_t>(job->pixmap->Pitch());
  size_t guess = std::max<size_t>(size_t{4} << 20, fileSize * 64) / pitch + 1;
  return GrowRows(job, guess);
}

bool DecodeInto(DecodeJob* job, const uint8_t* data, size_t size) {
  job->cinfo.err = &job->err.pub;
  InitErrors(&job->err);
  if (setjmp(job->err.jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  // Caps libjpeg's own whole-picture buffers (progressive and other
  // multi-scan files) in line with the file's size.
  job->cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<uint64_t>(uint64_t{1536} << 20, (uint64_t{64} << 20) + uint64_t{512} * size));
  job->progress.progress_monitor = ScanLimit;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) return false;

  if (job->cinfo.num_components == 1) {
    job->cinfo.out_color_space = job->rgba ? JCS_EXT_RGBA : JCS_GRAYSCALE;
  } else if (job->cinfo.num_components == 3 &&
             (job->cinfo.jpeg_color_space == JCS_YCbCr || job->cinfo.jpeg_color_space == JCS_RGB)) {
    job->cinfo.out_color_space = job->rgba ? JCS_EXT_RGBA : JCS_RGB;
  } else {
    return false;  // CMYK, YCCK and the rest
  }
  // The whole-picture limit is for the decodes that hold the picture: a
  // pixmap, or libjpeg's own buffer of a multi-scan file. Rows streamed to a
  // sink from a single scan hold a few rows at a time, so any side libjpeg
  // reads (up to 65500) will do, a panorama included.
  const bool streamed = job->sink && !jpeg_has_multiple_scans(&job->cinfo);
  if (!streamed && !SizeAcceptable(job->cinfo.image_width, job->cinfo.image_height)) return false;
  // A multi-scan file is buffered whole before any row comes out. With
  // Huffman coding its first scan spends at least one bit per 8x8 block,
  // so a file too small for that is cut short or lying about its size.
  const uint64_t pixels = uint64_t{job->cinfo.image_width} * job->cinfo.image_height;
  if (jpeg_has_multiple_scans(&job->cinfo) && !job->cinfo.arith_code && pixels > uint64_t{512} * size) return false;
  // Arithmetic coding may legally run out of data and decode zeros from
  // then on, so a few bytes could claim a huge picture; such files (rare in
  // the wild) must carry data in some proportion to their size.
  if (job->cinfo.arith_code && pixels > (uint64_t{4} << 20) + uint64_t{4096} * size) return false;

  // Before jpeg_start_decompress, which reads all of a multi-scan file.
  const int components = job->rgba ? 4 : job->cinfo.num_components == 1 ? 1 : 3;
  if (job->sink && !job->sink->Start(static_cast<int>(job->cinfo.image_width),
                                     static_cast<int>(job->cinfo.image_height), static_cast<PixelFormat>(components)))
    return false;

  jpeg_start_decompress(&job->cinfo);
  if (job->cinfo.output_components != components) return false;
  JSAMPROW rows[16];
  const size_t height = job->cinfo.output_height;
  if (job->sink) {
    const size_t pitch = size_t{job->cinfo.output_width} * static_cast<size_t>(components);
    try {
      job->chunk.resize(16 * pitch + kRowSlack);
    } catch (const std::bad_alloc&) {
      jpeg_abort_decompress(&job->cinfo);
      return false;
    }
    for (size_t i = 0; i < 16; ++i) rows[i] = job->chunk.data() + i * pitch;
    while (job->cinfo.output_scanline < height) {
      const size_t count = std::min<size_t>(16, height - job->cinfo.output_scanline);
      const JDIMENSION got = jpeg_read_scanlines(&job->cinfo, rows, static_cast<JDIMENSION>(count));
      if (got == 0) return false;
      for (JDIMENSION i = 0; i < got; ++i) job->sink->Row(rows[i]);
    }
    jpeg_finish_decompress(&job->cinfo);
    return true;
  }
  if (!StartPixmap(job, size)) return false;

  while (job->cinfo.output_scanline < height) {
    size_t first = job->cinfo.output_scanline;
    size_t count = std::min<size_t>(16, height - first);
    if (!GrowRows(job, first + count)) {
      jpeg_abort_decompress(&job->cinfo);
      return false;
    }
    for (size_t i = 0; i < count; ++i) rows[i] = job->pixmap->Row(static_cast<int>(first + i));
    const JDIMENSION got = jpeg_read_scanlines(&job->cinfo, rows, static_cast<JDIMENSION>(count));
    if (got == 0) return false;
    // Keyed while the rows are still in the cache.
    if (job->keyed) KeyRgba(rows[0], static_cast<size_t>(got) * job->cinfo.output_width, job->key);
  }
  jpeg_finish_decompress(&job->cinfo);
  return true;
}

// ---------------------------------------------------------------- encoding

int64_t g_failAfter = -1;  // test hook: simulated failure after this many bytes

constexpr size_t kOutChunk = 64 * 1024;

struct FdDestination {
  jpeg_destination_mgr pub;
  int fd;
  int64_t written;
  JOCTET buffer[kOutChunk];
};

bool WriteAll(FdDestination* dest, const JOCTET* data, size_t length) {
  if (g_failAfter >= 0 && dest->written + static_cast<int64_t>(length) > g_failAfter) {
    // Let part of the data reach the file, as a real failure would.
    size_t part = static_cast<size_t>(std::max<int64_t>(0, g_failAfter - dest->written));
    if (part > 0 && write(dest->fd, data, part) > 0) dest->written += static_cast<int64_t>(part);
    return false;
  }
  while (length > 0) {
    ssize_t n = write(dest->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
    dest->written += n;
  }
  return true;
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<FdDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kOutChunk;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<FdDestination*>(cinfo->dest);
  if (!WriteAll(dest, dest->buffer, kOutChunk)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kOutChunk;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<FdDestination*>(cinfo->dest);
  size_t length = kOutChunk - dest->pub.free_in_buffer;
  if (length > 0 && !WriteAll(dest, dest->buffer, length)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct EncodeJob {
  ErrorManager err;
  jpeg_compress_struct cinfo;
  bool created = false;
  FdDestination dest;
  std::vector<uint8_t> rowBuffer;  // grey rows widened to RGB
};

bool EncodeInto(EncodeJob* job, const Pixmap& pm, int quality) {
  job->cinfo.err = &job->err.pub;
  InitErrors(&job->err);
  if (setjmp(job->err.jump)) return false;
  jpeg_create_compress(&job->cinfo);
  job->created = true;

  job->dest.pub.init_destination = InitDestination;
  job->dest.pub.empty_output_buffer = EmptyOutputBuffer;
  job->dest.pub.term_destination = TermDestination;
  job->cinfo.dest = &job->dest.pub;

  job->cinfo.image_width = static_cast<JDIMENSION>(pm.width);
  job->cinfo.image_height = static_cast<JDIMENSION>(pm.height);
  // RGBA rows go in as they are (libjpeg-turbo drops the fourth byte);
  // grey rows are widened to RGB so the file always has three components.
  if (pm.format == PF_RGBA8888) {
    job->cinfo.input_components = 4;
    job->cinfo.in_color_space = JCS_EXT_RGBX;
  } else {
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_RGB;
  }
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, std::clamp(quality, 0, 100), TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);

  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    int y = static_cast<int>(job->cinfo.next_scanline);
    JSAMPROW row;
    if (pm.format == PF_I8) {
      const uint8_t* src = pm.Row(y);
      uint8_t* dst = job->rowBuffer.data();
      for (int x = 0; x < pm.width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
      row = job->rowBuffer.data();
    } else {
      row = const_cast<JSAMPROW>(pm.Row(y));
    }
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  return true;
}

}  // namespace

bool IsJPEG(const uint8_t* data, size_t size) {
  return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {

struct DecodeOptions {
  bool rgba = false;
  bool keyed = false;
  uint32_t key = 0;
  RowSink* sink = nullptr;
};

// One whole decode; the picture, if any, lands in *out.
bool Decode(const uint8_t* data, size_t size, const DecodeOptions& options, TPixmap* out) {
  if (!IsJPEG(data, size)) return false;
  DecodeJob* job = nullptr;
  try {
    job = new DecodeJob();
  } catch (const std::bad_alloc&) {
    return false;
  }
  job->rgba = options.rgba;
  job->keyed = options.rgba && options.keyed;
  job->key = options.key;
  job->sink = options.sink;
  const bool ok = DecodeInto(job, data, size);
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (ok && out) *out = std::move(job->pixmap);
  delete job;
  return ok;
}

}  // namespace

TPixmap DecodeJPEG(const uint8_t* data, size_t size) {
  TPixmap out;
  return Decode(data, size, DecodeOptions{}, &out) ? out : nullptr;
}
TPixmap DecodeJPEGAsRGBA(const uint8_t* data, size_t size, bool keyed, uint32_t key) {
  TPixmap out;
  return Decode(data, size, DecodeOptions{true, keyed, key, nullptr}, &out) ? out : nullptr;
}
bool DecodeJPEGRows(const uint8_t* data, size_t size, RowSink& sink) {
  return Decode(data, size, DecodeOptions{false, false, 0, &sink}, nullptr);
}

bool EncodeJPEG(const Pixmap& pixmap, int quality, int fd) {
  if (pixmap.width <= 0 || pixmap.height <= 0) return false;
  if (pixmap.pixels.size() < static_cast<size_t>(pixmap.Pitch()) * static_cast<size_t>(pixmap.height)) return false;
  EncodeJob* job = nullptr;
  try {
    job = new EncodeJob();
    if (pixmap.format == PF_I8) job->rowBuffer.resize(static_cast<size_t>(pixmap.width) * 3);
  } catch (const std::bad_alloc&) {
    delete job;
    return false;
  }
  job->dest.fd = fd;
  job->dest.written = 0;
  bool ok = EncodeInto(job, pixmap, quality);
  if (job->created) jpeg_destroy_compress(&job->cinfo);
  delete job;
  return ok;
}

}  // namespace platform::codec

namespace platform::testing {
void SetJpegWriteFailAfter(int64_t bytes) { codec::g_failAfter = bytes; }
}  // namespace platform::testing
