// Draws and synthesises the nine committed game assets: the cursor bitmap,
// the three button plates and the five sound effects.
//   tessaro_gen_assets OUTDIR
// writes OUTDIR/Cursor.bmp, OUTDIR/Archive/*.png and OUTDIR/Sounds/*.ogg.
// Everything is computed from fixed seeds, so every run writes the same files.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/png_write.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

// ---------------------------------------------------------------- helpers

// Small deterministic generator (xorshift64*), so the output never depends on
// the standard library's distributions.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Signed() { return Uniform() * 2.0 - 1.0; }
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smooth(double e0, double e1, double x) {
  double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// ---------------------------------------------------------------- images

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  Rgba& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// Signed distance from (x, y) to a rounded rectangle; negative inside.
double RoundRectDist(double x, double y, double x0, double y0, double x1, double y1, double r) {
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Fraction of the pixel (x, y) covered by the shape, from 8x8 samples.
double Coverage(int x, int y, const std::function<bool(double, double)>& inside) {
  int hits = 0;
  for (int sy = 0; sy < 8; ++sy)
    for (int sx = 0; sx < 8; ++sx)
      if (inside(x + (sx + 0.5) / 8.0, y + (sy + 0.5) / 8.0)) ++hits;
  return hits / 64.0;
}

// A glossy grey plate filling the rounded rectangle (x0, y0)-(x1, y1): a
// bright upper half with a soft gloss, a darker lower half lit again towards
// the bottom, a light bevel just inside a dark rim, anti-aliased edges and
// full transparency outside.
void DrawPlate(Canvas& c, double x0, double y0, double x1, double y1, double radius, double rim,
               uint64_t seed) {
  Rng rng(seed);
  double height = y1 - y0;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double d = RoundRectDist(px, py, x0, y0, x1, y1, radius);
      double alpha = Clamp01(0.5 - d);
      double grain = rng.Signed() * 1.6;
      if (alpha <= 0) {
        c.At(x, y) = Rgba{};
        continue;
      }
      double t = (py - y0) / height;  // 0 top .. 1 bottom
      // Gloss on the upper half (236 -> 214, brightest at the top), the lower
      // half darker with light bouncing back (188 -> 214), joined softly.
      double upper = 236 - 22 * std::min(t, 0.5) / 0.5 + 10 * (1 - Smooth(0.0, 0.35, t));
      double lower = 188 + 26 * Smooth(0.5, 1.0, t);
      double edge = Smooth(0.47, 0.53, t);
      double v = upper * (1 - edge) + lower * edge;
      // Bevel: light along the upper inner edge, shadow along the lower one.
      double inner = -d - rim;  // distance inside the rim
      if (inner >= 0 && inner < 3.0) {
        double k = 1 - inner / 3.0;
        if (t < 0.5)
          v += 18 * k;
        else
          v -= 22 * k;
      }
      v += grain;
      double r = v, g = v, b = v + 3;  // a touch cool, still grey
      // Dark rim with anti-aliased inner border.
      double rimMix = Clamp01(d + rim + 0.5);
      double rimShade = 62 + 18 * (1 - t);
      r = r * (1 - rimMix) + rimShade * rimMix;
      g = g * (1 - rimMix) + rimShade * rimMix;
      b = b * (1 - rimMix) + (rimShade + 4) * rimMix;
      c.At(x, y) = Rgba{r, g, b, alpha * 255};
    }
  }
}

// Paints black over the plate where the shape covers it.
void PaintBlack(Canvas& c, const std::function<bool(double, double)>& inside) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double k = Coverage(x, y, inside);
      if (k <= 0) continue;
      Rgba& p = c.At(x, y);
      p.r *= 1 - k;
      p.g *= 1 - k;
      p.b *= 1 - k;
    }
}

bool WritePng(const std::string& path, const Canvas& c) {
  return pngwrite::WriteRgbaPng(
      path, c.w, c.h,
      [&c](int y, uint8_t* row) {
        for (int x = 0; x < c.w; ++x) {
          const Rgba& p = c.px[static_cast<size_t>(y) * c.w + x];
          uint8_t a = Byte(p.a);
          row[x * 4 + 0] = a ? Byte(p.r) : 0;
          row[x * 4 + 1] = a ? Byte(p.g) : 0;
          row[x * 4 + 2] = a ? Byte(p.b) : 0;
          row[x * 4 + 3] = a;
        }
      },
      9);
}

Canvas MakeButton() {
  Canvas c(200, 100);
  DrawPlate(c, 1, 1, 199, 99, 20, 3.0, 11);
  return c;
}

// The arrow plate pointing left; the right one is its mirror image.
Canvas MakeArrowLeft() {
  Canvas c(120, 50);
  DrawPlate(c, 1, 1, 119, 49, 13, 2.5, 23);
  // Head: tip at (30, 25), back edge at x = 58 from y = 9 to 41; shaft to x = 90.
  auto inside = [](double x, double y) {
    double dy = std::fabs(y - 25);
    if (x >= 30 && x <= 58 && dy <= (x - 30) * 16.0 / 28.0) return true;
    return x >= 57 && x <= 90 && dy <= 5.5;
  };
  PaintBlack(c, inside);
  return c;
}

Canvas Mirror(const Canvas& src) {
  Canvas c(src.w, src.h);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) c.At(x, y) = src.px[static_cast<size_t>(y) * src.w + (src.w - 1 - x)];
  return c;
}

// The cursor: an arrow whose tip is the top-left pixel, pointing up-left,
// with a shaft running to the lower right and a round knob at its end; white
// with grey shading and a dark outline, on magenta. No alpha: the game loads
// it masked, so the edges are hard.
bool WriteCursor(const std::string& path) {
  constexpr int N = 20;
  auto inside = [](double x, double y) {
    // Head: triangle (0,0), (11,4.5), (4.5,11).
    auto cross = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    double c1 = cross(0, 0, 11, 4.5, x, y), c2 = cross(11, 4.5, 4.5, 11, x, y), c3 = cross(4.5, 11, 0, 0, x, y);
    if (c1 >= 0 && c2 >= 0 && c3 >= 0) return true;
    // Shaft along the diagonal, about 3.4 pixels wide.
    double u = (x + y) / std::sqrt(2.0), v = (x - y) / std::sqrt(2.0);
    if (u >= 7 && u <= 22 && std::fabs(v) <= 1.7) return true;
    // Knob.
    double kx = x - 15.5, ky = y - 15.5;
    return kx * kx + ky * ky <= 3.6 * 3.6;
  };
  std::array<std::array<bool, N>, N> in{};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) in[y][x] = inside(x + 0.5, y + 0.5);
  in[0][0] = true;  // the hot spot always belongs to the arrow
  auto isIn = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && in[y][x]; };

  std::array<std::array<std::array<uint8_t, 3>, N>, N> rgb{};
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      if (!in[y][x]) {
        rgb[y][x] = {255, 0, 255};
        continue;
      }
      bool edge = !isIn(x - 1, y) || !isIn(x + 1, y) || !isIn(x, y - 1) || !isIn(x, y + 1);
      double v;
      if (edge) {
        v = 70;
      } else {
        double px = x + 0.5, py = y + 0.5;
        double kx = px - 15.5, ky = py - 15.5;
        if (kx * kx + ky * ky <= 3.6 * 3.6 && px + py > 26) {
          // Knob: lit from the upper left like a small ball.
          double l = std::sqrt((kx + 1.3) * (kx + 1.3) + (ky + 1.3) * (ky + 1.3));
          v = 255 - 32 * l;
        } else {
          // Head and shaft: white on the upper-right side, grey shade on the
          // lower-left side of the axis.
          double side = (py - px) / std::sqrt(2.0);
          v = side > 0.8 ? 190 : 255 - std::max(0.0, side) * 60;
        }
      }
      uint8_t g = Byte(std::max(v, 60.0));
      rgb[y][x] = {g, g, g};
    }
  }

  std::vector<uint8_t> file;
  auto put16 = [&](uint32_t v) {
    file.push_back(v & 255);
    file.push_back((v >> 8) & 255);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t rowBytes = N * 3;  // 60, already a multiple of 4
  const uint32_t imageBytes = rowBytes * N;
  file.push_back('B');
  file.push_back('M');
  put32(54 + imageBytes);
  put32(0);
  put32(54);
  put32(40);  // BITMAPINFOHEADER
  put32(N);
  put32(N);  // positive height: rows bottom up
  put16(1);
  put16(24);
  put32(0);  // BI_RGB
  put32(imageBytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = N - 1; y >= 0; --y)
    for (int x = 0; x < N; ++x) {
      file.push_back(rgb[y][x][2]);
      file.push_back(rgb[y][x][1]);
      file.push_back(rgb[y][x][0]);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------- sound

// Interleaved float samples in -1..1.
struct Audio {
  int channels;
  std::vector<float> s;
  Audio(int ch, double seconds) : channels(ch), s(static_cast<size_t>(std::lround(seconds * kRate)) * ch) {}
  size_t Frames() const { return s.size() / channels; }
  float& At(size_t frame, int ch) { return s[frame * channels + ch]; }
};

// Two-pole resonant band-pass (state-variable filter).
struct Svf {
  double low = 0, band = 0;
  double Step(double in, double freq, double q, double* high = nullptr) {
    double f = 2 * std::sin(kPi * std::min(freq, kRate / 6.0) / kRate);
    double h = in - low - band / q;
    band += f * h;
    low += f * band;
    if (high) *high = h;
    return band;
  }
};

struct OnePole {
  double y = 0;
  double Low(double in, double freq) {
    double a = 1 - std::exp(-2 * kPi * freq / kRate);
    y += a * (in - y);
    return y;
  }
};

void Normalize(Audio& a, double peak) {
  float m = 0;
  for (float v : a.s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : a.s) v = static_cast<float>(v * peak / m);
}

// Short fades at both ends so no effect starts or stops with a click.
void Fades(Audio& a, double inMs, double outMs) {
  size_t n = a.Frames();
  size_t fi = static_cast<size_t>(inMs * kRate / 1000), fo = static_cast<size_t>(outMs * kRate / 1000);
  for (size_t i = 0; i < n; ++i) {
    double g = 1;
    if (i < fi) g *= static_cast<double>(i) / fi;
    if (i + fo > n) g *= static_cast<double>(n - i) / fo;
    for (int c = 0; c < a.channels; ++c) a.At(i, c) = static_cast<float>(a.At(i, c) * g);
  }
}

// A sheet sliding over another: soft band-passed noise whose brightness and
// level follow the movement, with faint fibre crackle.
Audio PaperMove() {
  Audio a(1, 0.49);
  Rng rng(101);
  Svf bp, bp2;
  OnePole lp, lp2;
  size_t n = a.Frames();
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = Smooth(0.0, 0.09, t) * (1 - Smooth(0.26, 0.48, t));
    env *= 0.85 + 0.15 * std::sin(2 * kPi * 9 * t);  // the hand's uneven push
    double noise = rng.Signed();
    double centre = 1800 + 1600 * std::sin(kPi * t / 0.49);
    double body = bp.Step(noise, centre, 0.9);
    double air = bp2.Step(noise, 5200, 0.7) * 0.35;
    double crackle = rng.Uniform() < 0.004 ? rng.Signed() * 2.5 : 0;
    double v = lp2.Low(lp.Low(body + air + crackle * env, 6500), 6500);
    a.At(i, 0) = static_cast<float>(v * env);
  }
  Normalize(a, 0.45);
  Fades(a, 2, 8);
  return a;
}

// Small bells shaken together: a few strikes of bells with inharmonic
// partials, each decaying on its own, spread across the stereo field.
Audio BellJingle() {
  Audio a(2, 0.89);
  struct Strike {
    double time, freq, gain, pan;
  };
  const Strike strikes[] = {
      {0.000, 2093, 1.00, -0.35}, {0.070, 2637, 0.80, 0.40}, {0.150, 3136, 0.75, -0.10},
      {0.235, 2349, 0.65, 0.30},  {0.330, 2793, 0.55, -0.40}, {0.440, 2093, 0.45, 0.15},
  };
  // Partial ratios and weights of a small bell; the higher ones die faster.
  const double ratios[] = {1.0, 2.32, 4.25, 6.63, 9.38};
  const double weights[] = {1.0, 0.6, 0.35, 0.22, 0.12};
  Rng rng(202);
  size_t n = a.Frames();
  std::vector<double> left(n), right(n);
  for (const Strike& s : strikes) {
    double detune = 1 + rng.Signed() * 0.004;
    size_t start = static_cast<size_t>(s.time * kRate);
    for (int p = 0; p < 5; ++p) {
      double f = s.freq * ratios[p] * detune;
      if (f > 18000) continue;
      double decay = 0.28 / (1 + p * 0.8);
      double phase = rng.Uniform() * 2 * kPi;
      double beat = 1.5 + rng.Uniform() * 3;  // slight beating of a pair of modes
      for (size_t i = start; i < n; ++i) {
        double t = static_cast<double>(i - start) / kRate;
        double env = std::exp(-t / decay) * Smooth(0.0, 0.0015, t);
        if (t > 0.01 && env < 1e-4) break;
        double v = weights[p] * env * std::sin(2 * kPi * f * t + phase) *
                   (0.85 + 0.15 * std::cos(2 * kPi * beat * t));
        left[i] += v * s.gain * std::sqrt(0.5 * (1 - s.pan));
        right[i] += v * s.gain * std::sqrt(0.5 * (1 + s.pan));
      }
    }
    // The clapper's tick.
    for (size_t i = start; i < std::min(n, start + 120); ++i) {
      double t = static_cast<double>(i - start) / kRate;
      double v = rng.Signed() * std::exp(-t / 0.0008) * 0.5 * s.gain;
      left[i] += v;
      right[i] += v;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    a.At(i, 0) = static_cast<float>(left[i]);
    a.At(i, 1) = static_cast<float>(right[i]);
  }
  Normalize(a, 0.7);
  Fades(a, 0, 60);
  return a;
}

// A mouse button: a sharp press click and a softer release, each a very short
// noise transient ringing in the button's small plastic body.
Audio MouseClick() {
  Audio a(1, 0.20);
  Rng rng(303);
  size_t n = a.Frames();
  auto click = [&](double at, double gain, double ring, double tone) {
    Svf body, body2;
    size_t start = static_cast<size_t>(at * kRate);
    for (size_t i = start; i < n; ++i) {
      double t = static_cast<double>(i - start) / kRate;
      double exc = t < 0.0012 ? rng.Signed() * (1 - t / 0.0012) : 0;
      double v = body.Step(exc, tone, 6) * 0.9 + body2.Step(exc, tone * 2.7, 4) * 0.5;
      v *= std::exp(-t / ring);
      if (t > 0.04) break;
      a.At(i, 0) += static_cast<float>(v * gain);
    }
  };
  click(0.004, 1.0, 0.006, 2400);
  click(0.085, 0.55, 0.005, 3100);
  Normalize(a, 0.6);
  Fades(a, 0, 5);
  return a;
}

// Tidying a stack of paper: three quick rustling swishes of broadband noise
// with fibre crackle, then the stack knocked straight on the table.
Audio PaperShuffle() {
  Audio a(2, 0.76);
  Rng rng(404);
  size_t n = a.Frames();
  struct Swish {
    double start, len, gain, pan, tone;
  };
  const Swish swishes[] = {{0.00, 0.20, 0.9, -0.4, 2600}, {0.17, 0.19, 1.0, 0.35, 3300}, {0.34, 0.20, 0.8, -0.1, 2900}};
  std::vector<double> left(n), right(n);
  for (const Swish& s : swishes) {
    Svf f1, f2;
    OnePole lp;
    size_t b = static_cast<size_t>(s.start * kRate), e = std::min(n, static_cast<size_t>((s.start + s.len) * kRate));
    for (size_t i = b; i < e; ++i) {
      double t = static_cast<double>(i - b) / kRate / s.len;
      double env = Smooth(0.0, 0.25, t) * (1 - Smooth(0.55, 1.0, t));
      double noise = rng.Signed();
      double crackle = rng.Uniform() < 0.02 ? rng.Signed() * 3 : 0;
      double v = f1.Step(noise + crackle, s.tone * (0.8 + 0.4 * t), 0.8) + 0.4 * f2.Step(noise, 6500, 0.6);
      v = lp.Low(v, 9000) * env * s.gain;
      double wob = 0.1 * std::sin(2 * kPi * 6 * t);
      left[i] += v * std::sqrt(0.5 * (1 - s.pan - wob));
      right[i] += v * std::sqrt(0.5 * (1 + s.pan + wob));
    }
  }
  // The knock: a dull thump with a papery slap on top.
  Svf thump, slap;
  size_t k = static_cast<size_t>(0.56 * kRate);
  for (size_t i = k; i < n; ++i) {
    double t = static_cast<double>(i - k) / kRate;
    double exc = t < 0.003 ? rng.Signed() : 0;
    double v = thump.Step(exc, 180, 3) * 2.2 * std::exp(-t / 0.045) + slap.Step(exc, 1500, 1.2) * 0.8 * std::exp(-t / 0.02);
    left[i] += v * 0.9;
    right[i] += v * 0.9;
  }
  for (size_t i = 0; i < n; ++i) {
    a.At(i, 0) = static_cast<float>(left[i]);
    a.At(i, 1) = static_cast<float>(right[i]);
  }
  Normalize(a, 0.6);
  Fades(a, 2, 30);
  return a;
}

// One brass note: band-limited harmonics whose brightness follows the level
// (brass opens up as it gets louder), a small upward scoop and breath at the
// attack, and vibrato that sets in once the note stands.
void BrassNote(std::vector<double>& out, double start, double len, double freq, double gain, Rng& rng) {
  size_t b = static_cast<size_t>(start * kRate);
  double release = 0.07;
  size_t e = std::min(out.size(), static_cast<size_t>((start + len + release) * kRate));
  double phase = 0;
  double vibPhase = rng.Uniform() * 2 * kPi;
  Svf breath;
  for (size_t i = b; i < e; ++i) {
    double t = static_cast<double>(i - b) / kRate;
    double attack = Smooth(0.0, 0.035, t);
    double overshoot = 1 + 0.25 * std::exp(-std::pow((t - 0.04) / 0.02, 2));
    double rel = t > len ? 1 - Smooth(len, len + release, t) : 1;
    double env = attack * overshoot * rel * (len > 0.5 ? 1 - 0.15 * Smooth(0.1, len, t) : 1);
    double vib = 1 + 0.0045 * Smooth(0.18, 0.45, t) * std::sin(2 * kPi * 5.4 * t + vibPhase);
    double scoop = 1 - 0.02 * std::exp(-t / 0.025);
    double f = freq * vib * scoop;
    phase += 2 * kPi * f / kRate;
    double bright = 0.28 + 0.5 * std::min(env, 1.0);
    double v = 0, w = 1;
    for (int h = 1; h <= 24; ++h) {
      if (f * h > 16000) break;
      v += w * std::sin(h * phase);
      w *= bright * (h < 3 ? 1.1 : 0.93);
    }
    double air = breath.Step(rng.Signed(), f * 2, 2) * 0.25 * std::exp(-t / 0.03);
    out[i] += (v * 0.25 + air) * env * gain;
  }
}

// A short triumphant phrase for two trumpets and a third that joins for the
// final chord: the call G-G-G-C, a rising E-C, and a held chord on C major.
Audio Fanfare() {
  Audio a(2, 2.37);
  Rng rng(505);
  size_t n = a.Frames();
  std::vector<double> lead(n), second(n), third(n);
  auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
  struct Note {
    double start, len;
    int midi;
  };
  const Note leadNotes[] = {{0.00, 0.11, 67}, {0.15, 0.11, 67}, {0.30, 0.11, 67}, {0.45, 0.36, 72},
                            {0.86, 0.13, 76}, {1.02, 0.13, 72}, {1.18, 1.02, 79}};
  const Note secondNotes[] = {{0.00, 0.11, 64}, {0.15, 0.11, 64}, {0.30, 0.11, 64}, {0.45, 0.36, 67},
                              {0.86, 0.13, 72}, {1.02, 0.13, 67}, {1.18, 1.02, 76}};
  for (const Note& nt : leadNotes) BrassNote(lead, nt.start, nt.len, hz(nt.midi), 1.0, rng);
  for (const Note& nt : secondNotes) BrassNote(second, nt.start, nt.len, hz(nt.midi) * 1.002, 0.8, rng);
  BrassNote(third, 1.18, 1.02, hz(72) * 0.998, 0.7, rng);
  // A little room: two damped feedback delays per side.
  std::vector<double> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    left[i] = lead[i] * 0.8 + second[i] * 0.45 + third[i] * 0.6;
    right[i] = lead[i] * 0.45 + second[i] * 0.8 + third[i] * 0.6;
  }
  auto room = [&](std::vector<double>& ch, int d1, int d2) {
    std::vector<double> dry = ch;
    std::vector<double> wet(n);
    OnePole damp;
    for (size_t i = 0; i < n; ++i) {
      double fb = (i >= static_cast<size_t>(d1) ? wet[i - d1] * 0.38 : 0) + (i >= static_cast<size_t>(d2) ? wet[i - d2] * 0.27 : 0);
      wet[i] = damp.Low(dry[i] + fb, 5000);
      ch[i] = dry[i] + 0.3 * wet[i];
    }
  };
  room(left, 1557, 2617);
  room(right, 1789, 2903);
  for (size_t i = 0; i < n; ++i) {
    a.At(i, 0) = static_cast<float>(left[i]);
    a.At(i, 1) = static_cast<float>(right[i]);
  }
  Normalize(a, 0.75);
  Fades(a, 1, 120);
  return a;
}

bool WriteOgg(const std::string& path, const Audio& a, int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, a.channels, kRate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", std::filesystem::path(path).stem().string().c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);  // fixed serial: the same file every run
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto writePage = [&](const ogg_page& og) {
    std::fwrite(og.header, 1, og.header_len, f);
    std::fwrite(og.body, 1, og.body_len, f);
  };
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) writePage(og);

  const size_t frames = a.Frames();
  const size_t chunk = 1024;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    size_t count = std::min(chunk, frames - pos);
    if (count == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < a.channels; ++c) buf[c][i] = a.s[(pos + i) * a.channels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(count));
      pos += count;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          writePage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (count == 0) {
      while (ogg_stream_flush(&os, &og)) {
        writePage(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out / "Archive", ec);
  fs::create_directories(out / "Sounds", ec);
  bool ok = true;
  auto check = [&](bool written, const fs::path& p) {
    if (!written) std::fprintf(stderr, "tessaro_gen_assets: cannot write %s\n", p.c_str());
    ok = ok && written;
  };
  check(WriteCursor((out / "Cursor.bmp").string()), out / "Cursor.bmp");
  check(WritePng((out / "Archive/Buttonunbeschriftet.png").string(), MakeButton()), out / "Archive/Buttonunbeschriftet.png");
  Canvas left = MakeArrowLeft();
  check(WritePng((out / "Archive/ButtonL.png").string(), left), out / "Archive/ButtonL.png");
  check(WritePng((out / "Archive/ButtonR.png").string(), Mirror(left)), out / "Archive/ButtonR.png");
  const struct {
    const char* name;
    Audio (*make)();
  } sounds[] = {
      {"paper small movement.ogg", PaperMove}, {"Bell small jingle.ogg", BellJingle},
      {"Mouse_click.ogg", MouseClick},         {"papper taidying.ogg", PaperShuffle},
      {"trumpets fanfar.ogg", Fanfare},
  };
  int serial = 0x7E55A0;
  for (const auto& s : sounds) {
    fs::path p = out / "Sounds" / s.name;
    check(WriteOgg(p.string(), s.make(), serial++), p);
  }
  return ok ? 0 : 1;
}
