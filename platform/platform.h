// The platform layer: everything the game calls for window, drawing, images,
// fonts, sound, input, time, random numbers, files and embedded assets.
//
// Contract in short:
// - The game calls the platform; the platform never calls the game.
// - TImage, TPixmap, TImageFont, TSound and TTimer are shared pointers.
//   "None" is nullptr. Loaders report a source they cannot read by returning
//   nullptr, never by crashing or throwing.
// - Everything runs on one thread except the sound mixer, which the backend
//   drives on its own.
// - Which backend runs (SDL window or headless for tests) is decided outside
//   the game: see backend.h and headless.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- types

// Pixel formats of a pixmap: bytes per pixel.
enum PixelFormat : int {
  PF_I8 = 1,        // grey
  PF_RGB888 = 3,    // red, green, blue
  PF_RGBA8888 = 4,  // red, green, blue, alpha
};

// A block of pixels in memory, rows top to bottom, tightly packed
// (pitch = width * format bytes).
struct Pixmap {
  int width = 0;
  int height = 0;
  PixelFormat format = PF_RGBA8888;
  std::vector<uint8_t> pixels;
  int Pitch() const { return width * static_cast<int>(format); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * Pitch(); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Pitch(); }
};
using TPixmap = std::shared_ptr<Pixmap>;

// Image flags.
enum ImageFlags : int {
  MASKEDIMAGE = 1,
  FILTEREDIMAGE = 2,
  MIPMAPPEDIMAGE = 4,
  DYNAMICIMAGE = 8,
};
constexpr int AUTO_IMAGE_FLAGS = -1;  // masked and filtered

// An image: one or more frames of RGBA8888 pixels of one size. The frames
// are pixmaps, so locking an image hands out the very pixels it draws.
struct Image {
  int width = 0;
  int height = 0;
  int flags = 0;  // resolved flags (never -1)
  std::vector<TPixmap> frames;
};
using TImage = std::shared_ptr<Image>;

struct ImageFont;  // glyph images of one TrueType face at one pixel size
using TImageFont = std::shared_ptr<ImageFont>;

// A decoded sound: 16-bit signed interleaved samples at `rate` Hz.
struct Sound {
  int channels = 0;  // 1 or 2
  int rate = 0;      // Hz, the mixer's rate after loading
  std::vector<int16_t> samples;
  bool loop = false;
  std::string source;  // what it was loaded from (for logs and tests)
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};
using TSound = std::shared_ptr<Sound>;

struct Timer;  // a periodic timer
using TTimer = std::shared_ptr<Timer>;

// Ordered list of shared records, appended at the end.
template <typename T>
using TList = std::list<std::shared_ptr<T>>;

// Thrown by EndProgram on the headless backend; tests catch it.
struct ProgramExit {
  int code = 0;
};

// ---------------------------------------------------------------- program

// Starts the platform layer (backend chosen by headless.h or main).
void StartPlatform();
// Closes window and audio and ends the process with exit code 0
// (throws ProgramExit on the headless backend).
[[noreturn]] void EndProgram();

// ---------------------------------------------------------------- window

void SetWindowTitle(const std::string& title);
// Opens a window, replacing the one opened before; cleared to black and shown
// at once, with the drawing state of a new window (clear colour black, colour
// white, alpha 1, blend mode mask, scale (1, 1), built-in font) and the input
// state reset. Returns false when no window could be opened.
bool OpenWindow(int width, int height, bool windowed, int hertz);
void HideMouse();
// Shows the back buffer at once, without waiting for the vertical blank.
void Present();

// ---------------------------------------------------------------- drawing

enum BlendMode : int {
  MASKBLEND = 1,
  SOLIDBLEND = 2,
  ALPHABLEND = 3,
  LIGHTBLEND = 4,
  SHADEBLEND = 5,
};

constexpr int kBackBufferWidth = 800;
constexpr int kBackBufferHeight = 600;

void SetClearColor(int r, int g, int b);
void Clear();
void SetColor(int r, int g, int b);  // each clamped to 0..255
void SetAlpha(double a);             // clamped to 0..1, applied as trunc(a*255)
void SetBlend(int mode);
void SetScale(float sx, float sy);
void SetMaskColor(int r, int g, int b);
void SetImageFont(const TImageFont& font);  // nullptr selects the built-in font

void DrawRect(float x, float y, float w, float h);
void DrawImage(const TImage& image, float x, float y, int frame = 0);
// DrawImage of an image's first frame at whole pixels. When the image's
// latest DrawKept drew it at the same place, only what was drawn over it
// since is copied again: the back buffer still holds the rest. A few images
// are kept so at once; one more replaces the longest unused. Its pixels
// must not change in between but through GrabImage. Kept only when opaque
// throughout, drawn with alpha blending, full alpha, white and scale 1, and
// inside the back buffer; otherwise the same as DrawImage.
void DrawKept(const TImage& image, int x, int y);
void DrawText(const std::string& utf8, float x, float y);
int TextWidth(const std::string& utf8);
// Copies the block of the back buffer of the image's size at (x, y) into the
// image; with the image's masked flag, pixels of the mask colour get alpha 0
// and all others 255. Parts outside the back buffer are left transparent.
void GrabImage(const TImage& image, int x, int y, int frame = 0);

// State queries (tests and the frame helpers).
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb GetColor();
Rgb GetClearColor();
Rgb GetMaskColor();
int GetAlpha8();  // trunc(alpha * 255)
double GetAlpha();
int GetBlend();
float GetScaleX();
float GetScaleY();
TImageFont GetImageFont();  // nullptr while the built-in font is selected
// Back buffer pixel as 0xRRGGBB.
uint32_t BackBufferPixel(int x, int y);
const uint32_t* BackBuffer();  // 800*600 pixels, 0x00RRGGBB, rows top down
// 0xRRGGBB of the block [x0, x1) x [y0, y1) when nothing was drawn on it
// since the latest Clear (it then holds that colour throughout), else -1.
int UntouchedColor(int x0, int y0, int x1, int y1);

// ---------------------------------------------------------------- images

// source: a file path or "incbin::NAME". Format recognised by content
// (PNG, JPEG, BMP, TGA). flags: ImageFlags or AUTO_IMAGE_FLAGS.
TImage LoadImage(const std::string& source, int flags = AUTO_IMAGE_FLAGS);
TImage LoadImageFromMemory(const uint8_t* data, size_t size, int flags = AUTO_IMAGE_FLAGS);
TImage LoadImageFromPixmap(const TPixmap& pixmap, int flags = AUTO_IMAGE_FLAGS);
// A new transparent image; DYNAMICIMAGE is always added.
TImage CreateImage(int width, int height, int frames = 1, int flags = AUTO_IMAGE_FLAGS);
// The frame's own RGBA8888 pixels; changes show in the image.
TPixmap LockImage(const TImage& image, int frame = 0);
void UnlockImage(const TImage& image, int frame = 0);
int ImageWidth(const TImage& image);
int ImageHeight(const TImage& image);

// ---------------------------------------------------------------- pixmaps

TPixmap CreatePixmap(int width, int height, PixelFormat format = PF_RGBA8888);
// nullptr unless the data starts with the PNG signature; 8 bits per channel.
TPixmap LoadPixmapPNG(const std::string& source);
TPixmap LoadPixmapPNGFromMemory(const uint8_t* data, size_t size);
// Grey or colour JPEG only (1 or 3 components), else nullptr.
TPixmap LoadPixmapJPEG(const std::string& source);
TPixmap LoadPixmapJPEGFromMemory(const uint8_t* data, size_t size);
// Any format the image loader reads (by content), as a pixmap.
TPixmap LoadPixmapAnyFromMemory(const uint8_t* data, size_t size);
int PixmapWidth(const TPixmap& pixmap);
int PixmapHeight(const TPixmap& pixmap);
TPixmap ConvertPixmap(const TPixmap& pixmap, PixelFormat format);
TPixmap YFlipPixmap(const TPixmap& pixmap);
// One pixel as 0xAARRGGBB (alpha 255 for formats without alpha).
uint32_t ReadPixel(const TPixmap& pixmap, int x, int y);
void WritePixel(const TPixmap& pixmap, int x, int y, uint32_t argb);
// Bilinear, each axis on its own, pixel centres aligned, edges clamped;
// keeps the source's format.
TPixmap ResizePixmap(const TPixmap& pixmap, int width, int height);
// Exactly ResizePixmap(LoadPixmapJPEG(source), width, height), decoded and
// resized row by row without ever holding the full picture; so a baseline
// JPEG beyond the size LoadPixmapJPEG takes is read too, up to the 65500
// pixels a side of libjpeg (a multi-scan one is held whole by libjpeg and
// keeps LoadPixmapJPEG's limit). wanted, if
// given, sees the picture's size from its header first (it must not throw);
// false there stops before any pixel is decoded, and gives nullptr.
TPixmap LoadPixmapJPEGResized(const std::string& source, int width, int height,
                              const std::function<bool(int width, int height)>& wanted = nullptr);
// Baseline 3-component JPEG (alpha dropped) at libjpeg quality 0..100.
// Writes a temporary file beside the target and renames it over the target
// only when complete, keeping the target's owner, group and permission bits;
// returns false and leaves the target untouched when it cannot be written or
// the new file cannot be given the target's owner, group and bits.
bool SavePixmapJPEG(const TPixmap& pixmap, const std::string& path, int quality);
// Removes the temporary files that interrupted saves left directly in
// folder: regular files, never links or anything else, whose names are
// exactly those SavePixmapJPEG gives its temporary files for a target name
// savedName accepts, and that hold nothing or the start of a JPEG.
void RemoveSaveLeftovers(const std::string& folder, const std::function<bool(const std::string& name)>& savedName);

// ---------------------------------------------------------------- fonts

TImageFont LoadImageFont(const std::string& source, int pixelSize, bool smooth = true);
// The family name the font file gives its face ("" for none or when it
// names none).
std::string FontFamily(const TImageFont& font);

// ---------------------------------------------------------------- sound

TSound LoadSound(const std::string& source, bool loop = false);
TSound LoadSoundFromMemory(const uint8_t* data, size_t size, bool loop = false);
// Starts the sound at once on a new voice and returns; voices overlap.
void PlaySound(const TSound& sound);

// ---------------------------------------------------------------- input

enum Key : int {
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESCAPE = 27,
  KEY_SPACE = 32,
  KEY_LEFT = 37,
  KEY_RIGHT = 39,
  KEY_F = 70,
};

int KeyHit(int key);       // downs since the last query of that key; resets it
int KeyDown(int key);      // 1 while held
int MouseHit(int button);  // downs since the last query; resets it (1 = left)
int MouseDown(int button); // 1 while held
int MouseX();
int MouseY();
int MouseZ();              // wheel notches since the last input reset
bool CloseRequested();     // close button since the last query; clears it
void FlushInput();         // resets the whole input state

// ---------------------------------------------------------------- time

// Since program start, as a 32-bit count that wraps around after 2^31 ms
// (24.8 days): compare two times by their 32-bit difference.
int Millisecs();
// Period trunc(1000 / hertz) ms. nullptr if hertz <= 0.
TTimer CreateTimer(double hertz);
// Sleeps until a new event arrives, drains the queue, and repeats until the
// timer's tick count changed since the previous wait; returns the ticks.
int WaitTimer(const TTimer& timer);
int TimerTicks(const TTimer& timer);

// ---------------------------------------------------------------- random

void SeedRnd(int seed);
int Rand(int lo, int hi);          // lo..hi, both included
double Rnd(double lo, double hi);  // lo <= r < hi

// ---------------------------------------------------------------- files

// Entries of a directory in the order the system delivers them, without "."
// and ".."; empty when the directory cannot be read.
std::vector<std::string> ReadDir(const std::string& path);
bool ChangeDir(const std::string& path);
std::string CurrentDir();
// The directory of the running executable (via /proc/self/exe on Linux).
std::string AppDir();

// ---------------------------------------------------------------- memory

// A hint for a run of large, short-lived buffers (the start-up passes):
// with true, memory freed from now on is kept for the next buffer instead
// of going back to the system and being faulted in afresh; false gives the
// free memory back. Changes no result.
void KeepFreedMemory(bool keep);

// ---------------------------------------------------------------- assets

// Name matched exactly and case-sensitively; a name registered twice keeps
// its first data. The data must outlive the program (static arrays).
void RegisterAsset(const std::string& name, const uint8_t* data, size_t size);
// Reads a source: "incbin::NAME" from the registry, else a file. Returns
// false when it cannot be read.
bool ReadSource(const std::string& source, std::vector<uint8_t>& out);
// For "incbin::NAME": a view of the registered bytes without copying.
bool FindAsset(const std::string& name, const uint8_t** data, size_t* size);

}  // namespace platform
