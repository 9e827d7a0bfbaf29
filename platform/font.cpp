// Image fonts: a FreeType face at one pixel size whose glyphs are rendered
// once, on first use, into white images with the coverage as alpha, and then
// drawn like any image in the current drawing state.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core_internal.h"
#include "platform.h"

extern const unsigned char kBuiltinFontData[];
extern const size_t kBuiltinFontData_size;

namespace platform {

namespace {

constexpr int kBuiltinPixelSize = 16;

// The first call initialises FreeType and later calls reuse the result. A failure is kept as
// nullptr too, so every later MakeFont fails without another attempt.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

struct Glyph {
  bool present = false;  // the face has this character
  int left = 0;          // bitmap offset from the pen
  int top = 0;           // bitmap top above the baseline
  int advance = 0;       // whole pixels
  Image image;           // empty for blank glyphs (space)
};

}  // namespace

struct ImageFont {
  // FreeType reads these bytes for as long as the face lives, so they must not change or move once
  // the face is open. The destructor's body closes the face before this member is freed.
  std::vector<uint8_t> data;  // owned bytes (files); embedded data is used in place
  FT_Face face = nullptr;
  bool smooth = true;
  int ascender = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;

  ~ImageFont() {
    if (face) FT_Done_Face(face);
  }

  // Returns the cached glyph or renders it now. The entry is inserted before loading, so a
  // character that is missing or fails to render stays cached with present false and is not tried
  // again. The reference survives later insertions, since unordered_map does not move its elements
  // when it grows.
  const Glyph& Get(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph& g = glyphs[cp];
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) return g;
    const FT_Int32 load = smooth ? FT_LOAD_DEFAULT : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    if (FT_Load_Glyph(face, index, load) != 0) return g;
    if (FT_Render_Glyph(face->glyph, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.present = true;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // FreeType counts the advance in 1/64 pixel; adding 32 before the shift rounds to the nearest
    // pixel: 600 (9.375 pixels) gives 632 >> 6 = 9.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0) {
      auto pm = std::make_shared<Pixmap>();
      pm->width = w;
      pm->height = h;
      pm->format = PF_RGBA8888;
      // Every byte starts at 255, which makes the colour white; the loop below then writes only
      // the alpha.
      pm->pixels.assign(static_cast<size_t>(w) * h * 4, 255);
      for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch, not width, because bitmap rows may be padded.
        const unsigned char* src = bm.buffer + static_cast<long>(y) * bm.pitch;
        uint8_t* dst = pm->Row(y);
        for (int x = 0; x < w; ++x) {
          uint8_t cov;
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Monochrome rows hold eight pixels a byte, the leftmost in the top bit: x = 10 tests
            // byte 1 with 0x80 >> 2 = 0x20.
            cov = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          } else {
            cov = src[x];
          }
          dst[x * 4 + 3] = cov;
        }
      }
      g.image.width = w;
      g.image.height = h;
      g.image.flags = smooth ? FILTEREDIMAGE : 0;
      g.image.frames.push_back(std::move(pm));
    }
    return g;
  }
};

namespace {

// Either owned holds the font and bytes is ignored, or owned is empty and bytes must outlive the
// font. In both cases size is the length of the data used.
TImageFont MakeFont(const uint8_t* bytes, size_t size, std::vector<uint8_t> owned, int pixelSize, bool smooth) {
  FT_Library lib = Library();
  if (!lib || pixelSize <= 0 || size == 0) return nullptr;
  auto font = std::make_shared<ImageFont>();
  font->data = std::move(owned);
  // The pointer is taken after the move, from the vector that lives as long as the face.
  if (!font->data.empty()) bytes = font->data.data();
  if (FT_New_Memory_Face(lib, bytes, static_cast<FT_Long>(size), 0, &font->face) != 0) {
    font->face = nullptr;
    return nullptr;
  }
  // On failure here the face is already open; dropping the shared_ptr runs ~ImageFont, which
  // closes it.
  if (FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
  font->smooth = smooth;
  font->ascender = static_cast<int>((font->face->size->metrics.ascender + 32) >> 6);
  return font;
}

TImageFont g_selected;  // nullptr: the built-in font

ImageFont* Builtin() {
  // Built once, on first need. If that fails, Active gives nullptr while no font is selected, so
  // DrawText draws nothing and TextWidth returns 0.
  static TImageFont builtin = MakeFont(kBuiltinFontData, kBuiltinFontData_size, {}, kBuiltinPixelSize, true);
  return builtin.get();
}

ImageFont* Active() { return g_selected ? g_selected.get() : Builtin(); }

// Next code point of a UTF-8 string; malformed bytes give 0xFFFFFFFF.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFFFFFFu;
  }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so decoding resumes with it: 0xC3 followed by 'A' gives
    // the error value, then 'A'. The lead byte is consumed in any case, so callers' loops always
    // end.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFFFFFFu;
    // Each continuation byte adds six bits: for C3 A9, cp starts as 0x03 and becomes (0x03 << 6) |
    // 0x29 = 0xE9.
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

TImageFont LoadImageFont(const std::string& source, int pixelSize, bool smooth) {
  // Embedded fonts are used in place; files are read and kept with the font.
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (source.compare(0, 8, "incbin::") == 0) {
    if (!FindAsset(source, &data, &size)) return nullptr;
    return MakeFont(data, size, {}, pixelSize, smooth);
  }
  std::vector<uint8_t> bytes;
  if (!ReadSource(source, bytes) || bytes.empty()) return nullptr;
  size = bytes.size();
  return MakeFont(nullptr, size, std::move(bytes), pixelSize, smooth);
}

std::string FontFamily(const TImageFont& font) {
  return font && font->face && font->face->family_name ? font->face->family_name : "";
}

void SetImageFont(const TImageFont& font) { g_selected = font; }
TImageFont GetImageFont() { return g_selected; }

// y is the top of the line, not the baseline. Malformed bytes and characters the face lacks are
// skipped without moving the pen, just as TextWidth skips them.
void DrawText(const std::string& utf8, float x, float y) {
  ImageFont* font = Active();
  if (!font) return;
  const double sx = GetScaleX(), sy = GetScaleY();
  double pen = x;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp == 0xFFFFFFFFu) continue;
    const Glyph& g = font->Get(cp);
    if (!g.present) continue;
    if (!g.image.frames.empty()) {
      // The baseline lies ascender below y and the bitmap starts top above it: with ascender 12,
      // top 9 and scale 1, drawing starts at y + 3.
      detail::DrawImageFrame(g.image, 0, pen + g.left * sx, static_cast<double>(y) + (font->ascender - g.top) * sy);
    }
    // Blank glyphs such as the space have no frame to draw but still move the pen.
    pen += g.advance * sx;
  }
}

// The width is in unscaled pixels, whereas DrawText multiplies each advance by GetScaleX; a caller
// aligning scaled text must apply that factor itself.
int TextWidth(const std::string& utf8) {
  ImageFont* font = Active();
  if (!font) return 0;
  int width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp == 0xFFFFFFFFu) continue;
    const Glyph& g = font->Get(cp);
    if (g.present) width += g.advance;
  }
  return width;
}

}  // namespace platform
