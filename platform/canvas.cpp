// The software renderer: an 800x600 back buffer of 0x00RRGGBB pixels, the
// drawing state, rectangles, scaled and mirrored images, grabbing.
//
// Coverage: a span from position p over extent e (size times scale, negative
// when mirrored) covers the pixels whose centre c = px + 0.5 gives
// t = (c - p) / e in (0, 1]. A centre exactly on the draw position therefore
// belongs to the span's far side, so an image at x 23.5 starts at pixel 24
// as an exact copy, and a mirrored draw is the exact mirror image of the
// unmirrored one about the draw position. The texel of a covered pixel is
// ceil(u) - 1 with u = (c - p) / scale, i.e. u in (k, k + 1] takes texel k.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
#include <emmintrin.h>
#endif

#include "backend.h"
#include "core_internal.h"
#include "platform.h"
#include "testing_hooks.h"

namespace platform {

namespace {

constexpr int W = kBackBufferWidth;
constexpr int H = kBackBufferHeight;

// The back buffer: the layer's own memory, or memory a backend shows
// directly (a window surface), which then needs no copy to be presented.
uint32_t g_ownBuffer[W * H];
uint32_t* g_buffer = g_ownBuffer;

// Every pixel outside the dirty box holds g_cleanPixel, the colour of the
// latest full clear, so a clear in that colour only refills the box. Every
// write to g_buffer widens the box first.
uint32_t g_cleanPixel = 0;
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1); empty when x0 >= x1
};
Box g_dirty;

// The blocks DrawKept copied last, and the parts of each written over since:
// drawing the same block again copies only those. A few, so that blocks
// drawn every frame do not push each other out.
struct Kept {
  const Pixmap* pixmap = nullptr;
  const uint8_t* pixels = nullptr;
  Box at;
  std::vector<Box> damage;
  uint64_t used = 0;  // when it was drawn last, to replace the oldest
};
constexpr int kKeptBlocks = 4;
Kept g_kept[kKeptBlocks];
uint64_t g_keptDraws = 0;
constexpr size_t kMaxDamage = 32;

void ForgetKept() {
  for (Kept& k : g_kept) k = Kept{};
}

inline void DamageBlock(Kept& kept, int x0, int y0, int x1, int y1) {
  const Box& k = kept.at;
  x0 = std::max(x0, k.x0);
  y0 = std::max(y0, k.y0);
  x1 = std::min(x1, k.x1);
  y1 = std::min(y1, k.y1);
  if (x0 >= x1 || y0 >= y1) return;
  for (const Box& d : kept.damage)
    if (x0 >= d.x0 && y0 >= d.y0 && x1 <= d.x1 && y1 <= d.y1) return;  // inside one already
  if (kept.damage.size() >= kMaxDamage) {
    // Too scattered: the latest box grows to take it in. Copying more of
    // the block than was drawn over is only slower.
    Box& d = kept.damage.back();
    d = Box{std::min(d.x0, x0), std::min(d.y0, y0), std::max(d.x1, x1), std::max(d.y1, y1)};
    return;
  }
  kept.damage.push_back(Box{x0, y0, x1, y1});
}

// Every kept block but `except` (when given) learns that the box was written.
inline void Damage(int x0, int y0, int x1, int y1, const Kept* except = nullptr) {
  for (Kept& k : g_kept)
    if (k.pixmap && &k != except) DamageBlock(k, x0, y0, x1, y1);
}

// A clear fills lazily: each row's span [x0, x1) still owes g_cleanPixel.
// What is drawn over a span opaquely never needs it, so a frame that covers
// most of the clear area writes most pixels once instead of twice. Anything
// that blends, and anything that reads the buffer, pays the span first.
struct Span {
  int16_t x0 = 0, x1 = 0;
};
Span g_owed[H];
bool g_anyOwed = false;

inline void FillOwed(int y, int a, int b) {
  Damage(a, y, b, y + 1);
  std::fill(g_buffer + static_cast<size_t>(y) * W + a, g_buffer + static_cast<size_t>(y) * W + b, g_cleanPixel);
}

// Before pixels [a, b) of row y are blended onto or read.
inline void Settle(int y, int a, int b) {
  Span& s = g_owed[y];
  const int i0 = std::max(a, static_cast<int>(s.x0)), i1 = std::min(b, static_cast<int>(s.x1));
  if (i0 >= i1) return;
  if (i1 == s.x1) {  // the span's right part: it keeps its left
    FillOwed(y, i0, i1);
    s.x1 = static_cast<int16_t>(i0);
  } else {  // its left part or its middle: it keeps its right
    FillOwed(y, s.x0, i1);
    s.x0 = static_cast<int16_t>(i1);
  }
}

// Pixels [a, b) of row y are about to be overwritten whatever they hold.
inline void Cover(int y, int a, int b) {
  Span& s = g_owed[y];
  if (a >= s.x1 || b <= s.x0) return;
  if (a <= s.x0 && b >= s.x1) {
    s = Span{};
  } else if (a <= s.x0) {
    s.x0 = static_cast<int16_t>(b);
  } else if (b >= s.x1) {
    s.x1 = static_cast<int16_t>(a);
  } else {  // a hole in the middle: the left part is paid now
    FillOwed(y, s.x0, a);
    s.x0 = static_cast<int16_t>(b);
  }
}

void SettleRows(int y0, int y1, int a, int b) {
  if (!g_anyOwed) return;
  for (int y = y0; y < y1; ++y) Settle(y, a, b);
}

void SettleAll() {
  if (!g_anyOwed) return;
  for (int y = 0; y < H; ++y)
    if (g_owed[y].x0 < g_owed[y].x1) FillOwed(y, g_owed[y].x0, g_owed[y].x1);
  std::fill(g_owed, g_owed + H, Span{});
  g_anyOwed = false;
}
inline void Widen(int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  if (g_dirty.x0 >= g_dirty.x1) {
    g_dirty = Box{x0, y0, x1, y1};
    return;
  }
  g_dirty.x0 = std::min(g_dirty.x0, x0);
  g_dirty.y0 = std::min(g_dirty.y0, y0);
  g_dirty.x1 = std::max(g_dirty.x1, x1);
  g_dirty.y1 = std::max(g_dirty.y1, y1);
}
inline void Touch(int x0, int y0, int x1, int y1) {
  Widen(x0, y0, x1, y1);
  Damage(x0, y0, x1, y1);
}

struct State {
  Rgb clear{0, 0, 0};
  Rgb color{255, 255, 255};
  Rgb mask{0, 0, 0};
  double alpha = 1.0;
  int alpha8 = 255;
  int blend = MASKBLEND;
  float sx = 1.0f;
  float sy = 1.0f;
};
State g_state;

// x / 255 for 0 <= x <= 65534, exact, in shifts and adds (vectorises).
inline int Div255(int x) { return (x + 1 + (x >> 8)) >> 8; }
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline uint32_t Pack(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// What the current state does to a source pixel.
struct Paint {
  int cr, cg, cb;  // colour
  int alpha;       // trunc(alpha * 255)
};

// Texels are RGBA bytes; read as one little-endian word they are 0xAABBGGRR.
static_assert(std::endian::native == std::endian::little, "texel words assume little-endian bytes");
inline uint32_t LoadTexel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t TexelRgb(uint32_t v) { return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu); }

// One source texel onto one back-buffer pixel.
template <int Mode, bool Tint, bool FullAlpha>
inline void BlendPixel(uint32_t& d, uint32_t v, const Paint& p) {
  const int a = FullAlpha ? static_cast<int>(v >> 24) : static_cast<int>(v >> 24) * p.alpha / 255;
  if constexpr (Mode == MASKBLEND) {
    if (a < 128) return;
  } else if constexpr (Mode == ALPHABLEND || Mode == LIGHTBLEND) {
    if (a == 0) return;
  }
  if constexpr (!Tint && (Mode == MASKBLEND || Mode == SOLIDBLEND)) {
    d = TexelRgb(v);
    return;
  } else if constexpr (!Tint && Mode == ALPHABLEND) {
    if (a == 255) {
      d = TexelRgb(v);
      return;
    }
  }
  int r = static_cast<int>(v & 255), g = static_cast<int>((v >> 8) & 255), b = static_cast<int>((v >> 16) & 255);
  if constexpr (Tint) {
    r = r * p.cr / 255;
    g = g * p.cg / 255;
    b = b * p.cb / 255;
  }
  if constexpr (Mode == MASKBLEND || Mode == SOLIDBLEND) {
    d = Pack(r, g, b);
  } else if constexpr (Mode == ALPHABLEND) {
    if (a == 255) {
      d = Pack(r, g, b);
    } else {
      const int ia = 255 - a;
      const int dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
      d = Pack(Div255(r * a + dr * ia + 127), Div255(g * a + dg * ia + 127), Div255(b * a + db * ia + 127));
    }
  } else if constexpr (Mode == LIGHTBLEND) {
    const int dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
    d = Pack(std::min(255, dr + r * a / 255), std::min(255, dg + g * a / 255), std::min(255, db + b * a / 255));
  } else {  // SHADEBLEND
    const int dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
    d = Pack(r * dr / 255, g * dg / 255, b * db / 255);
  }
}

using RowFn = void (*)(uint32_t* dst, const uint8_t* src, int n, const Paint& p);

#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
// x / 255 for 0 <= x <= 65280 in 16-bit lanes, exact (as Div255).
inline __m128i Div255x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Alpha and light blending of two texels, spread to 16-bit lanes
// [R G B A | R G B A], onto two back-buffer pixels [B G R x | B G R x]: the
// arithmetic of BlendPixel lane by lane. No branch is needed: a = 0 leaves
// d and a = 255 gives s under the same formulas.
template <int Mode, bool Tint, bool FullAlpha>
inline __m128i BlendPair(__m128i s, __m128i d, __m128i tint, __m128i alpha8) {
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  if constexpr (!FullAlpha) a = Div255x8(_mm_mullo_epi16(a, alpha8));
  if constexpr (Tint) s = Div255x8(_mm_mullo_epi16(s, tint));
  constexpr int kSwapRB = _MM_SHUFFLE(3, 0, 1, 2);
  s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, kSwapRB), kSwapRB);
  if constexpr (Mode == ALPHABLEND) {
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255x8(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), _mm_set1_epi16(127)));
  } else {  // LIGHTBLEND; packing saturates at 255
    return _mm_add_epi16(d, Div255x8(_mm_mullo_epi16(s, a)));
  }
}

template <int Mode, bool Tint, bool FullAlpha>
void BlendRowSse2(uint32_t* dst, const uint8_t* src, int n, const Paint& p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i tint = _mm_set_epi16(255, static_cast<short>(p.cb), static_cast<short>(p.cg), static_cast<short>(p.cr),
                                     255, static_cast<short>(p.cb), static_cast<short>(p.cg), static_cast<short>(p.cr));
  const __m128i alpha8 = _mm_set1_epi16(static_cast<short>(p.alpha));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i lo = BlendPair<Mode, Tint, FullAlpha>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), tint, alpha8);
    const __m128i hi = BlendPair<Mode, Tint, FullAlpha>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), tint, alpha8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
  }
  for (; i < n; ++i) BlendPixel<Mode, Tint, FullAlpha>(dst[i], LoadTexel(src + 4 * i), p);
}
#endif

template <int Mode, bool Tint, bool FullAlpha>
void BlendRow(uint32_t* dst, const uint8_t* src, int n, const Paint& p) {
  if constexpr (!Tint && FullAlpha && (Mode == ALPHABLEND || Mode == MASKBLEND)) {
    // A row that is opaque (mask: at least half opaque) throughout is a plain
    // copy; both loops run branch-free, which the compiler vectorises.
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i) all &= LoadTexel(src + 4 * i);
    if (Mode == ALPHABLEND ? (all >> 24) == 255 : (all >> 31) != 0) {
      for (int i = 0; i < n; ++i) dst[i] = TexelRgb(LoadTexel(src + 4 * i));
      return;
    }
  }
#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
  if constexpr (Mode == ALPHABLEND || Mode == LIGHTBLEND) {
    BlendRowSse2<Mode, Tint, FullAlpha>(dst, src, n, p);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) BlendPixel<Mode, Tint, FullAlpha>(dst[i], LoadTexel(src + 4 * i), p);
}

template <int Mode>
RowFn PickRow(bool tint, bool full) {
  if (tint) return full ? BlendRow<Mode, true, true> : BlendRow<Mode, true, false>;
  return full ? BlendRow<Mode, false, true> : BlendRow<Mode, false, false>;
}

RowFn RowFor(int mode, bool tint, bool full) {
  switch (mode) {
    case SOLIDBLEND: return PickRow<SOLIDBLEND>(tint, full);
    case ALPHABLEND: return PickRow<ALPHABLEND>(tint, full);
    case LIGHTBLEND: return PickRow<LIGHTBLEND>(tint, full);
    case SHADEBLEND: return PickRow<SHADEBLEND>(tint, full);
    default: return PickRow<MASKBLEND>(tint, full);
  }
}

Paint CurrentPaint() {
  return Paint{g_state.color.r, g_state.color.g, g_state.color.b, g_state.alpha8};
}
bool Tinted() { return !(g_state.color.r == 255 && g_state.color.g == 255 && g_state.color.b == 255); }

// True when nothing drawn now can change the back buffer.
bool Invisible() {
  switch (g_state.blend) {
    case MASKBLEND: return g_state.alpha8 < 128;
    case ALPHABLEND:
    case LIGHTBLEND: return g_state.alpha8 == 0;
    default: return false;
  }
}

// The pixels [first, end) along an axis of `limit` pixels that a span from
// pos over ext covers (see the top of the file).
bool CoverAxis(double pos, double ext, int limit, int& first, int& end) {
  if (!std::isfinite(pos) || !std::isfinite(ext) || ext == 0) return false;
  const double lo = std::min(pos, pos + ext), hi = std::max(pos, pos + ext);
  if (hi < -1.0 || lo > limit + 1.0) return false;
  int a = static_cast<int>(std::floor(std::max(lo, -2.0))) - 1;
  int b = static_cast<int>(std::ceil(std::min(hi, limit + 2.0))) + 1;
  a = std::max(a, 0);
  b = std::min(b, limit);
  auto covered = [&](int px) {
    const double t = (px + 0.5 - pos) / ext;
    return t > 0 && t <= 1;
  };
  while (a < b && !covered(a)) ++a;
  while (b > a && !covered(b - 1)) --b;
  first = a;
  end = b;
  return a < b;
}

// Texel index of a covered pixel (unfiltered sampling).
inline int TexelAt(int px, double pos, double scale, int size) {
  const double u = (px + 0.5 - pos) / scale;
  const int k = static_cast<int>(std::ceil(u)) - 1;
  return k < 0 ? 0 : (k >= size ? size - 1 : k);
}

// Bilinear tap of a covered pixel: texels i0, i1 and the weight of i1 (0..256).
struct Tap {
  int i0, i1, w;
};
inline Tap FilterTap(int px, double pos, double scale, int size) {
  const double f = (px + 0.5 - pos) / scale - 0.5;
  const double fl = std::floor(f);
  int i0 = static_cast<int>(fl);
  int i1 = i0 + 1;
  const int w = static_cast<int>(std::lround((f - fl) * 256.0));
  i0 = std::clamp(i0, 0, size - 1);
  i1 = std::clamp(i1, 0, size - 1);
  return Tap{i0, i1, w};
}

// Bilinear mixing works on texels spread into 16-bit lanes of one 64-bit
// word (R, B, G, A from the low end), so one multiply weighs all four
// channels; a lane never overflows (255 * 256 + 128 < 65536).
constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
[[maybe_unused]] inline uint64_t Spread(uint32_t v) {
  return (static_cast<uint64_t>(v) & 0x00FF00FFu) | ((static_cast<uint64_t>(v) & 0xFF00FF00u) << 24);
}
[[maybe_unused]] inline uint32_t Gather(uint64_t x) { return static_cast<uint32_t>((x & 0x00FF00FFu) | ((x >> 24) & 0xFF00FF00u)); }
// Mix of a and b with weight w of b in 0..256, rounded.
[[maybe_unused]] inline uint64_t Lerp(uint64_t a, uint64_t b, uint64_t w) {
  return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & kLanes;
}

void DrawPixmap(const Pixmap& pm, bool filtered, double x, double y) {
  const int w = pm.width, h = pm.height;
  if (w <= 0 || h <= 0 || pm.format != PF_RGBA8888 ||
      pm.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return;
  if (Invisible()) return;
  const Paint paint = CurrentPaint();
  const RowFn row = RowFor(g_state.blend, Tinted(), paint.alpha == 255);
  const double sx = g_state.sx, sy = g_state.sy;

  if (sx == 1.0 && sy == 1.0) {
    // Unscaled: an integer-offset copy, clipped, row by row.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const double fx = std::floor(x + 0.5), fy = std::floor(y + 0.5);
    if (fx >= W || fy >= H || fx + w <= 0 || fy + h <= 0) return;
    const int ox = static_cast<int>(fx), oy = static_cast<int>(fy);
    const int x0 = std::max(ox, 0), x1 = std::min(ox + w, W);
    const int y0 = std::max(oy, 0), y1 = std::min(oy + h, H);
    const int n = x1 - x0;
    Touch(x0, y0, x1, y1);
    const bool solid = g_state.blend == SOLIDBLEND;
    const bool copies = !Tinted() && paint.alpha == 255 && (g_state.blend == ALPHABLEND || g_state.blend == MASKBLEND);
    for (int py = y0; py < y1; ++py) {
      const uint8_t* src = pm.Row(py - oy) + static_cast<size_t>(x0 - ox) * 4;
      if (g_anyOwed) {
        bool opaque = solid;
        if (!opaque && copies) {
          uint32_t all = 0xFFFFFFFFu;
          for (int i = 0; i < n; ++i) all &= LoadTexel(src + 4 * i);
          opaque = g_state.blend == ALPHABLEND ? (all >> 24) == 255 : (all >> 31) != 0;
        }
        if (opaque)
          Cover(py, x0, x1);
        else
          Settle(py, x0, x1);
      }
      row(g_buffer + static_cast<size_t>(py) * W + x0, src, n, paint);
    }
    return;
  }

  int cx0, cx1, cy0, cy1;
  if (!CoverAxis(x, w * sx, W, cx0, cx1) || !CoverAxis(y, h * sy, H, cy0, cy1)) return;
  const int n = cx1 - cx0;
  Touch(cx0, cy0, cx1, cy1);
  SettleRows(cy0, cy1, cx0, cx1);
  uint32_t line[W];  // one row of sampled texels
  const auto* lineBytes = reinterpret_cast<const uint8_t*>(line);
  if (!filtered) {
    int cols[W];
    for (int px = cx0; px < cx1; ++px) cols[px - cx0] = TexelAt(px, x, sx, w) * 4;
    for (int py = cy0; py < cy1; ++py) {
      const uint8_t* src = pm.Row(TexelAt(py, y, sy, h));
      for (int i = 0; i < n; ++i) line[i] = LoadTexel(src + cols[i]);
      row(g_buffer + static_cast<size_t>(py) * W + cx0, lineBytes, n, paint);
    }
    return;
  }
  Tap cols[W];
  for (int px = cx0; px < cx1; ++px) cols[px - cx0] = FilterTap(px, x, sx, w);
  for (int py = cy0; py < cy1; ++py) {
    const Tap v = FilterTap(py, y, sy, h);
    const uint8_t* r0 = pm.Row(v.i0);
    const uint8_t* r1 = pm.Row(v.i1);
#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
    // The same arithmetic four channels and two rows at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i wv = _mm_set_epi16(v.w, v.w, v.w, v.w, 256 - v.w, 256 - v.w, 256 - v.w, 256 - v.w);
    for (int i = 0; i < n; ++i) {
      const Tap& c = cols[i];
      const __m128i left = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(LoadTexel(r0 + c.i0 * 4))),
                             _mm_cvtsi32_si128(static_cast<int>(LoadTexel(r1 + c.i0 * 4)))),
          zero);
      const __m128i right = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(LoadTexel(r0 + c.i1 * 4))),
                             _mm_cvtsi32_si128(static_cast<int>(LoadTexel(r1 + c.i1 * 4)))),
          zero);
      // [top | bottom] = (left * (256 - wx) + right * wx + 128) >> 8
      __m128i tb = _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - c.w))),
                                 _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(c.w))));
      tb = _mm_srli_epi16(_mm_add_epi16(tb, half), 8);
      // (top * (256 - wy) + bottom * wy + 128) >> 8
      __m128i m = _mm_mullo_epi16(tb, wv);
      m = _mm_add_epi16(m, _mm_srli_si128(m, 8));
      m = _mm_srli_epi16(_mm_add_epi16(m, half), 8);
      line[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(m, zero)));
    }
#else
    const auto wy = static_cast<uint64_t>(v.w);
    for (int i = 0; i < n; ++i) {
      const Tap& c = cols[i];
      const auto wx = static_cast<uint64_t>(c.w);
      const uint64_t top = Lerp(Spread(LoadTexel(r0 + c.i0 * 4)), Spread(LoadTexel(r0 + c.i1 * 4)), wx);
      const uint64_t bottom = Lerp(Spread(LoadTexel(r1 + c.i0 * 4)), Spread(LoadTexel(r1 + c.i1 * 4)), wx);
      line[i] = Gather(Lerp(top, bottom, wy));
    }
#endif
    row(g_buffer + static_cast<size_t>(py) * W + cx0, lineBytes, n, paint);
  }
}

// A rectangle is an opaque white source tinted by the colour: s is the
// colour and a the current alpha, the same per pixel, so the row loops
// precompute what they can.
void FillSpan(uint32_t* dst, int n, const Paint& p, int mode) {
  const int a = p.alpha;
  const uint32_t solid = Pack(p.cr, p.cg, p.cb);
  if (mode == SOLIDBLEND || (mode == MASKBLEND && a >= 128) || (mode == ALPHABLEND && a == 255)) {
    std::fill(dst, dst + n, solid);
    return;
  }
  if (mode == ALPHABLEND) {
    const int ia = 255 - a;
    const int sr = p.cr * a + 127, sg = p.cg * a + 127, sb = p.cb * a + 127;
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i];
      dst[i] = Pack(Div255(sr + static_cast<int>((d >> 16) & 255) * ia), Div255(sg + static_cast<int>((d >> 8) & 255) * ia),
                    Div255(sb + static_cast<int>(d & 255) * ia));
    }
  } else if (mode == LIGHTBLEND) {
    const int ar = p.cr * a / 255, ag = p.cg * a / 255, ab = p.cb * a / 255;
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i];
      dst[i] = Pack(std::min(255, static_cast<int>((d >> 16) & 255) + ar), std::min(255, static_cast<int>((d >> 8) & 255) + ag),
                    std::min(255, static_cast<int>(d & 255) + ab));
    }
  } else if (mode == SHADEBLEND) {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i];
      dst[i] = Pack(p.cr * static_cast<int>((d >> 16) & 255) / 255, p.cg * static_cast<int>((d >> 8) & 255) / 255,
                    p.cb * static_cast<int>(d & 255) / 255);
    }
  }
  // mask below one half: nothing
}

}  // namespace

// ---------------------------------------------------------------- internal

namespace {

// Black, with nothing owed to a clear and no block kept.
void BlankBuffer() {
  std::fill(g_buffer, g_buffer + W * H, 0u);
  g_cleanPixel = 0;
  g_dirty = Box{};
  std::fill(g_owed, g_owed + H, Span{});
  g_anyOwed = false;
  ForgetKept();
}

}  // namespace

namespace detail {

void ResetCanvasForNewWindow() {
  const Rgb mask = g_state.mask;  // the mask colour is not part of a window
  g_state = State{};
  g_state.mask = mask;
  SetImageFont(nullptr);
  BlankBuffer();
}

void DrawImageFrame(const Image& image, int frame, double x, double y) {
  if (frame < 0 || frame >= static_cast<int>(image.frames.size())) return;
  const TPixmap& pm = image.frames[static_cast<size_t>(frame)];
  if (!pm) return;
  DrawPixmap(*pm, (image.flags & FILTEREDIMAGE) != 0, x, y);
}

}  // namespace detail

namespace testing {
void ResetCanvas() {
  g_state = State{};
  g_buffer = g_ownBuffer;
  BlankBuffer();
}
}  // namespace testing

namespace backend {

uint32_t* MoveBackBuffer(uint32_t* store) {
  uint32_t* to = store ? store : g_ownBuffer;
  if (to != g_buffer) {
    SettleAll();
    ForgetKept();
    std::memcpy(to, g_buffer, sizeof(uint32_t) * W * H);  // the clear box's pixels stay as they are
    g_buffer = to;
  }
  return g_buffer;
}

}  // namespace backend

// ---------------------------------------------------------------- state

void SetClearColor(int r, int g, int b) { g_state.clear = Rgb{Clamp255(r), Clamp255(g), Clamp255(b)}; }
void SetColor(int r, int g, int b) { g_state.color = Rgb{Clamp255(r), Clamp255(g), Clamp255(b)}; }
void SetMaskColor(int r, int g, int b) { g_state.mask = Rgb{Clamp255(r), Clamp255(g), Clamp255(b)}; }

void SetAlpha(double a) {
  if (!(a >= 0)) a = 0;  // also NaN
  if (a > 1) a = 1;
  g_state.alpha = a;
  g_state.alpha8 = static_cast<int>(a * 255.0);
}

void SetBlend(int mode) {
  if (mode >= MASKBLEND && mode <= SHADEBLEND) g_state.blend = mode;
}

void SetScale(float sx, float sy) {
  g_state.sx = sx;
  g_state.sy = sy;
}

Rgb GetColor() { return g_state.color; }
Rgb GetClearColor() { return g_state.clear; }
Rgb GetMaskColor() { return g_state.mask; }
int GetAlpha8() { return g_state.alpha8; }
double GetAlpha() { return g_state.alpha; }
int GetBlend() { return g_state.blend; }
float GetScaleX() { return g_state.sx; }
float GetScaleY() { return g_state.sy; }

uint32_t BackBufferPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= W || y >= H) return 0;
  SettleAll();
  return g_buffer[static_cast<size_t>(y) * W + x];
}
const uint32_t* BackBuffer() {
  SettleAll();
  return g_buffer;
}

int UntouchedColor(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, W);
  y1 = std::min(y1, H);
  if (x0 < x1 && y0 < y1 && g_dirty.x0 < g_dirty.x1 && x0 < g_dirty.x1 && g_dirty.x0 < x1 && y0 < g_dirty.y1 &&
      g_dirty.y0 < y1)
    return -1;
  return static_cast<int>(g_cleanPixel);
}

// ---------------------------------------------------------------- drawing

void Clear() {
  const uint32_t pixel = Pack(g_state.clear.r, g_state.clear.g, g_state.clear.b);
  if (pixel != g_cleanPixel) {
    // Spans still owed the old colour are owed the new one now.
    std::fill(g_owed, g_owed + H, Span{0, static_cast<int16_t>(W)});
    g_cleanPixel = pixel;
    g_anyOwed = true;
  } else if (g_dirty.x0 < g_dirty.x1) {
    // Between an owed span and the box all pixels hold the colour already.
    for (int y = g_dirty.y0; y < g_dirty.y1; ++y) {
      Span& s = g_owed[y];
      if (s.x0 >= s.x1) {
        s = Span{static_cast<int16_t>(g_dirty.x0), static_cast<int16_t>(g_dirty.x1)};
      } else {
        s.x0 = static_cast<int16_t>(std::min(static_cast<int>(s.x0), g_dirty.x0));
        s.x1 = static_cast<int16_t>(std::max(static_cast<int>(s.x1), g_dirty.x1));
      }
    }
    g_anyOwed = true;
  }
  g_dirty = Box{};
}

void DrawRect(float x, float y, float w, float h) {
  if (Invisible()) return;
  int x0, x1, y0, y1;
  if (!CoverAxis(x, static_cast<double>(w) * g_state.sx, W, x0, x1) ||
      !CoverAxis(y, static_cast<double>(h) * g_state.sy, H, y0, y1))
    return;
  const Paint paint = CurrentPaint();
  Touch(x0, y0, x1, y1);
  const int mode = g_state.blend;
  const bool solid = mode == SOLIDBLEND || (mode == MASKBLEND && paint.alpha >= 128) || (mode == ALPHABLEND && paint.alpha == 255);
  for (int py = y0; py < y1; ++py) {
    if (g_anyOwed) {
      if (solid)
        Cover(py, x0, x1);
      else
        Settle(py, x0, x1);
    }
    FillSpan(g_buffer + static_cast<size_t>(py) * W + x0, x1 - x0, paint, mode);
  }
}

void DrawImage(const TImage& image, float x, float y, int frame) {
  if (image) detail::DrawImageFrame(*image, frame, x, y);
}

void DrawKept(const TImage& image, int x, int y) {
  const Pixmap* pm = image && !image->frames.empty() ? image->frames[0].get() : nullptr;
  const bool plain = pm && pm->format == PF_RGBA8888 && pm->width > 0 && pm->height > 0 &&
                     pm->pixels.size() >= static_cast<size_t>(pm->width) * static_cast<size_t>(pm->height) * 4 &&
                     x >= 0 && y >= 0 && x + pm->width <= W && y + pm->height <= H && g_state.blend == ALPHABLEND &&
                     g_state.alpha8 == 255 && !Tinted() && g_state.sx == 1.0f && g_state.sy == 1.0f;
  if (!plain) {
    if (image) DrawImage(image, static_cast<float>(x), static_cast<float>(y));
    return;
  }
  const Box at{x, y, x + pm->width, y + pm->height};
  ++g_keptDraws;
  for (Kept& kept : g_kept) {
    if (kept.pixmap != pm || kept.pixels != pm->pixels.data() || kept.at.x0 != at.x0 || kept.at.y0 != at.y0 ||
        kept.at.x1 != at.x1 || kept.at.y1 != at.y1)
      continue;
    // The buffer still holds the block but for the damage; what a clear
    // owes there is covered by the block.
    if (g_anyOwed)
      for (int py = at.y0; py < at.y1; ++py) Cover(py, at.x0, at.x1);
    std::vector<Box> damage;
    damage.swap(kept.damage);
    for (const Box& d : damage) {
      Damage(d.x0, d.y0, d.x1, d.y1, &kept);  // other blocks that lie there
      for (int py = d.y0; py < d.y1; ++py) {
        const uint8_t* src = pm->Row(py - y) + static_cast<size_t>(d.x0 - x) * 4;
        uint32_t* dst = g_buffer + static_cast<size_t>(py) * W + d.x0;
        for (int i = 0; i < d.x1 - d.x0; ++i) dst[i] = TexelRgb(LoadTexel(src + 4 * i));
      }
    }
    damage.clear();
    kept.damage.swap(damage);  // keeps its memory
    kept.used = g_keptDraws;
    Widen(at.x0, at.y0, at.x1, at.y1);
    return;
  }
  // The slot of this image elsewhere, else a free one, else the oldest.
  Kept* slot = nullptr;
  for (Kept& kept : g_kept)
    if (kept.pixmap == pm) slot = &kept;
  for (Kept& kept : g_kept)
    if (!slot && !kept.pixmap) slot = &kept;
  if (!slot) {
    slot = &g_kept[0];
    for (Kept& kept : g_kept)
      if (kept.used < slot->used) slot = &kept;
  }
  *slot = Kept{};
  DrawPixmap(*pm, false, x, y);
  // Kept only when opaque throughout, so that it does not depend on what it
  // was drawn over.
  uint32_t all = 0xFFFFFFFFu;
  const uint8_t* p = pm->pixels.data();
  const size_t n = static_cast<size_t>(pm->width) * static_cast<size_t>(pm->height);
  for (size_t i = 0; i < n; ++i) all &= LoadTexel(p + 4 * i);
  if ((all >> 24) == 255) {
    slot->pixmap = pm;
    slot->pixels = pm->pixels.data();
    slot->at = at;
    slot->used = g_keptDraws;
  }
}

void GrabImage(const TImage& image, int x, int y, int frame) {
  if (!image || frame < 0 || frame >= static_cast<int>(image->frames.size())) return;
  Pixmap* pm = image->frames[static_cast<size_t>(frame)].get();
  if (!pm || pm->format != PF_RGBA8888 ||
      pm->pixels.size() < static_cast<size_t>(pm->width) * static_cast<size_t>(pm->height) * 4)
    return;
  SettleAll();
  for (Kept& kept : g_kept)
    if (kept.pixmap == pm) kept = Kept{};
  const bool masked = (image->flags & MASKEDIMAGE) != 0;
  const uint32_t mask = Pack(g_state.mask.r, g_state.mask.g, g_state.mask.b);
  if (x >= 0 && y >= 0 && x <= W - pm->width && y <= H - pm->height) {
    // Inside the back buffer: whole rows, branch-free (the compiler vectorises).
    // A pixel 0x00RRGGBB becomes the bytes R, G, B, A: the word 0xAABBGGRR.
    const uint32_t keyed = masked ? mask : 0xFFFFFFFFu;  // never equal when unmasked
    const int w = pm->width, h = pm->height;
    for (int j = 0; j < h; ++j) {
      const uint32_t* src = g_buffer + static_cast<size_t>(y + j) * W + x;
      uint8_t* dst = pm->Row(j);
      int i = 0;
#if defined(__SSE2__) && !defined(TESSARO_NO_SIMD)
      const __m128i key = _mm_set1_epi32(static_cast<int>(keyed));
      const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
      const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      for (; i + 4 <= w; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i v = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low));
        v = _mm_or_si128(v, _mm_and_si128(p, green));
        v = _mm_or_si128(v, _mm_andnot_si128(_mm_cmpeq_epi32(p, key), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), v);
      }
#endif
      for (; i < w; ++i) {
        const uint32_t p = src[i];
        const uint32_t alpha = p == keyed ? 0u : 0xFF000000u;
        const uint32_t v = ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | alpha;
        std::memcpy(dst + 4 * i, &v, 4);
      }
    }
    return;
  }
  for (int j = 0; j < pm->height; ++j) {
    uint8_t* dst = pm->Row(j);
    const long by = static_cast<long>(y) + j;
    for (int i = 0; i < pm->width; ++i, dst += 4) {
      const long bx = static_cast<long>(x) + i;
      if (bx < 0 || by < 0 || bx >= W || by >= H) {
        std::memset(dst, 0, 4);  // outside the back buffer: transparent
        continue;
      }
      const uint32_t p = g_buffer[by * W + bx];
      dst[0] = static_cast<uint8_t>(p >> 16);
      dst[1] = static_cast<uint8_t>(p >> 8);
      dst[2] = static_cast<uint8_t>(p);
      dst[3] = masked && p == mask ? 0 : 255;
    }
  }
}

}  // namespace platform
