// Draws a folder of sample pictures to play with:
//   tessaro_gen_samples OUTDIR
// Large JPEGs (rewritten to 512x512 by the game at start), a 512x512
// "Puzzle_" JPEG that stays as it is, pictures smaller than 512, and PNGs with
// transparency. Everything comes from fixed seeds, so each run draws the same.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tools/png_write.h"


namespace {

constexpr double kPi = 3.14159265358979323846;

struct Col {
  double r = 0, g = 0, b = 0, a = 1;
};
Col operator+(Col x, Col y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
Col operator*(Col x, double k) { return {x.r * k, x.g * k, x.b * k, x.a * k}; }
Col Mix(Col x, Col y, double t) { return x * (1 - t) + y * t; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smooth(double e0, double e1, double x) {
  double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
double Fract(double v) { return v - std::floor(v); }

// Hue 0..1, saturation and value 0..1.
Col Hsv(double h, double s, double v) {
  h = Fract(h) * 6;
  int i = static_cast<int>(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}
Col Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Deterministic hash-based value noise and its fractal sum.
double Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777215.0;
}
double Noise(double x, double y, int seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  double fx = x - xi, fy = y - yi;
  double u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
  double a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed), c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}
double Fbm(double x, double y, int seed, int octaves = 5) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + i * 17);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 7) {}
  double Uniform() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
};

struct Picture {
  int w, h;
  std::vector<Col> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  Col& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// Renders fn at ss x ss samples per pixel and averages them; rows are shared
// out over the cores (every pixel depends on its position alone).
Picture Render(int w, int h, int ss, const std::function<Col(double, double)>& fn) {
  Picture p(w, h);
  auto rows = [&](int first, int step) {
    for (int y = first; y < h; y += step)
      for (int x = 0; x < w; ++x) {
        Col sum{0, 0, 0, 0};
        for (int j = 0; j < ss; ++j)
          for (int i = 0; i < ss; ++i) sum = sum + fn(x + (i + 0.5) / ss, y + (j + 0.5) / ss);
        p.At(x, y) = sum * (1.0 / (ss * ss));
      }
  };
  const int n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  std::vector<std::thread> workers;
  for (int t = 0; t < n; ++t) workers.emplace_back(rows, t, n);
  for (std::thread& t : workers) t.join();
  return p;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }

bool SaveJpeg(const Picture& p, const std::string& path) {
  platform::TPixmap pm = platform::CreatePixmap(p.w, p.h, platform::PF_RGB888);
  if (!pm) return false;
  for (int y = 0; y < p.h; ++y) {
    uint8_t* row = pm->Row(y);
    for (int x = 0; x < p.w; ++x) {
      const Col& c = p.px[static_cast<size_t>(y) * p.w + x];
      row[x * 3] = Byte(c.r);
      row[x * 3 + 1] = Byte(c.g);
      row[x * 3 + 2] = Byte(c.b);
    }
  }
  return platform::SavePixmapJPEG(pm, path, 92);
}

bool SavePng(const Picture& p, const std::string& path) {
  return pngwrite::WriteRgbaPng(path, p.w, p.h, [&p](int y, uint8_t* row) {
    for (int x = 0; x < p.w; ++x) {
      const Col& c = p.px[static_cast<size_t>(y) * p.w + x];
      // Colours are stored unpremultiplied.
      double a = Clamp01(c.a);
      double k = a > 0 ? 1 / a : 0;
      row[x * 4] = Byte(c.r * k);
      row[x * 4 + 1] = Byte(c.g * k);
      row[x * 4 + 2] = Byte(c.b * k);
      row[x * 4 + 3] = Byte(a);
    }
  });
}

// ---------------------------------------------------------------- pictures

// Sunset over a lake: layered hills, a glowing sun, a rippled reflection and
// fir trees on the near shore.
Picture Sunset() {
  const int W = 1024, H = 768;
  const double horizon = H * 0.62;
  auto sky = [&](double x, double y) {
    double t = y / horizon;
    Col c = t < 0.5 ? Mix(Rgb(40, 30, 90), Rgb(200, 70, 110), t / 0.5) : Mix(Rgb(200, 70, 110), Rgb(255, 190, 80), (t - 0.5) / 0.5);
    double dx = x - W * 0.62, dy = y - horizon * 0.86;
    double d = std::sqrt(dx * dx + dy * dy);
    c = c + Rgb(255, 200, 120) * (0.55 * std::exp(-d / 110));
    if (d < 62) c = Mix(c, Rgb(255, 240, 190), Smooth(62, 58, d));
    // Thin streaks of cloud lit from below.
    double streak = Fbm(x / 260, y / 18, 11, 4);
    c = Mix(c, Rgb(255, 150, 120), 0.6 * Smooth(0.58, 0.75, streak) * Smooth(0.2, 0.6, t));
    return c;
  };
  auto hills = [&](double x, double y, Col base) -> Col {
    const Col layers[] = {Rgb(120, 60, 120), Rgb(80, 40, 95), Rgb(45, 25, 60)};
    for (int i = 0; i < 3; ++i) {
      double ridge = horizon - 40 - 90 * Fbm(x / (380 - i * 90), i * 3.1, 31 + i, 5) + i * 22;
      if (y > ridge) base = Mix(layers[i], base, 0.12 * std::exp(-(y - ridge) / 30));
    }
    return base;
  };
  auto trees = [&](double x, double y) {
    // Firs: triangles of stacked tiers along the shore on the lower left.
    for (int i = 0; i < 9; ++i) {
      double tx = 40 + i * 58 + 25 * Hash(i, 1, 5), base = H - 40 - 30 * Hash(i, 2, 5), ht = 150 + 110 * Hash(i, 3, 5);
      if (y > base || y < base - ht) continue;
      double u = (base - y) / ht;
      double tier = Fract(u * 4);
      double half = (1 - u) * ht * 0.28 * (0.6 + 0.4 * (1 - tier));
      if (std::fabs(x - tx) < half || (std::fabs(x - tx) < 4 && u < 0.1)) return true;
    }
    return false;
  };
  return Render(W, H, 2, [&](double x, double y) {
    Col c;
    if (y < horizon) {
      c = hills(x, y, sky(x, y));
    } else {
      // The lake mirrors the sky with ripples that grow toward the viewer.
      double depth = (y - horizon) / (H - horizon);
      double ripple = std::sin(y * 0.9 + 6 * Fbm(x / 90, y / 12, 51, 3)) * (2 + 14 * depth);
      double my = horizon - (y - horizon) * 0.9;
      c = hills(x + ripple, my, sky(x + ripple, my)) * (0.78 - 0.25 * depth);
      c = c + Rgb(40, 20, 60) * 0.3;
    }
    // The near shore.
    double shore = H - 55 + 20 * Fbm(x / 200, 0.5, 61, 3);
    if (y > shore) c = Mix(c, Rgb(30, 18, 35), Smooth(shore, shore + 3, y));
    if (trees(x, y)) c = Rgb(22, 14, 28);
    return c;
  });
}

// A twelve-fold mandala of petals, rings and dots on deep blue.
Picture Mandala() {
  const int S = 1000;
  return Render(S, S, 3, [&](double x, double y) {
    double dx = x - S / 2.0, dy = y - S / 2.0;
    double r = std::sqrt(dx * dx + dy * dy) / (S / 2.0);
    double a = std::atan2(dy, dx);
    Col c = Mix(Rgb(12, 18, 60), Rgb(30, 10, 50), r);
    if (r > 1.0) return c * 0.8;
    // Petal rings: each ring has its own count and colour.
    const struct {
      double r0, r1;
      int n;
      double hue;
    } rings[] = {{0.06, 0.22, 8, 0.12}, {0.2, 0.42, 12, 0.95}, {0.4, 0.64, 16, 0.55}, {0.62, 0.84, 24, 0.3}, {0.82, 0.98, 36, 0.08}};
    for (const auto& ring : rings) {
      if (r < ring.r0 || r > ring.r1) continue;
      double u = (r - ring.r0) / (ring.r1 - ring.r0);
      double sector = std::fabs(Fract(a * ring.n / (2 * kPi)) - 0.5) * 2;  // 0 at the petal's axis
      double width = std::sin(u * kPi) * 0.95;
      if (sector < width) {
        double inner = sector / std::max(width, 1e-3);
        Col petal = Hsv(ring.hue + 0.08 * u, 0.85 - 0.4 * (1 - inner) * (1 - u), 0.55 + 0.45 * (1 - u * 0.5));
        if (inner < 0.25 && u > 0.25 && u < 0.75) petal = Hsv(ring.hue + 0.5, 0.7, 1.0);
        c = Mix(c, petal, Smooth(width, width - 0.06, sector));
      }
    }
    // Gold circles between the rings and dots on them.
    for (double rr : {0.22, 0.42, 0.64, 0.84, 0.985}) {
      double d = std::fabs(r - rr) * S / 2;
      c = Mix(c, Rgb(250, 205, 90), Smooth(4.5, 2.5, d));
    }
    for (double rr : {0.31, 0.53, 0.74}) {
      int n = static_cast<int>(rr * 60);
      double ang = std::round(a * n / (2 * kPi)) * 2 * kPi / n;
      double px = std::cos(ang) * rr * S / 2 - dx, py = std::sin(ang) * rr * S / 2 - dy;
      double d = std::sqrt(px * px + py * py);
      c = Mix(c, Rgb(255, 250, 235), Smooth(6, 4, d));
    }
    if (r < 0.06) c = Mix(Rgb(255, 230, 120), Rgb(230, 80, 40), r / 0.06);
    return c;
  });
}

// Rainbow bands swinging diagonally across the picture.
Picture Stripes() {
  const int W = 1024, H = 768;
  return Render(W, H, 2, [&](double x, double y) {
    double t = (x + y * 0.7) / 95 + 0.8 * std::sin(x / 140) + 0.5 * std::sin(y / 90 + x / 300);
    double band = Fract(t);
    Col c = Hsv(std::floor(t) / 7.0, 0.8, 0.95);
    // Light edges and a dark seam between the bands give them body.
    c = c * (0.8 + 0.25 * std::sin(band * kPi));
    c = Mix(c, Rgb(255, 255, 255), Smooth(0.12, 0.0, band) * 0.5);
    return c;
  });
}

// Soft fractal clouds on a blue sky with a striped hot-air balloon.
Picture Clouds() {
  const int W = 1024, H = 768;
  return Render(W, H, 2, [&](double x, double y) {
    double t = y / H;
    Col c = Mix(Rgb(40, 110, 210), Rgb(170, 215, 250), t);
    // Warp the noise by itself for billowing shapes.
    double wx = Fbm(x / 300, y / 300, 71, 4), wy = Fbm(x / 300 + 5.2, y / 300 + 1.3, 73, 4);
    double n = Fbm(x / 260 + 1.6 * wx, y / 190 + 1.6 * wy, 75, 6);
    double cloud = Smooth(0.45, 0.72, n);
    double shade = Fbm(x / 260 + 1.6 * wx, y / 190 + 1.6 * wy - 0.04, 75, 6) - n;
    Col white = Mix(Rgb(255, 255, 255), Rgb(175, 185, 210), Clamp01(0.4 + shade * 12));
    c = Mix(c, white, cloud);
    // The balloon.
    double bx = x - 700, by = y - 300;
    double envelope = (bx * bx) / (110.0 * 110) + (by < 0 ? by * by / (120.0 * 120) : by * by / (150.0 * 150));
    double narrow = by > 0 ? 1 - by / 190 : 1;
    if (envelope < 1 && std::fabs(bx) < 110 * narrow + 1) {
      double u = std::asin(std::clamp(bx / (110 * std::max(narrow, 0.1)), -1.0, 1.0));
      int stripe = static_cast<int>(std::floor((u + kPi / 2) / kPi * 8));
      Col s = stripe % 2 ? Rgb(235, 60, 50) : Rgb(255, 210, 60);
      double light = 0.7 + 0.3 * std::cos(u + 0.5) * (1 - envelope * 0.3);
      c = s * light;
    }
    // Ropes and basket.
    if (by > 150 && by < 200 && (std::fabs(bx - (40 - (by - 150) * 0.5)) < 1.2 || std::fabs(bx + (40 - (by - 150) * 0.5)) < 1.2))
      c = Rgb(80, 60, 40);
    if (by >= 200 && by < 232 && std::fabs(bx) < 16) c = Mix(Rgb(140, 90, 40), Rgb(100, 60, 30), Fract(by / 6) > 0.5);
    return c;
  });
}

// A checkerboard whose every cell holds a shape of its own colour: circles,
// triangles, stars, diamonds and rings.
Picture CheckerShapes() {
  const int W = 1024, H = 768, C = 128;
  return Render(W, H, 3, [&](double x, double y) {
    int cx = static_cast<int>(x / C), cy = static_cast<int>(y / C);
    Col c = (cx + cy) % 2 ? Rgb(245, 236, 215) : Rgb(40, 50, 70);
    double u = (x - cx * C) / C - 0.5, v = (y - cy * C) / C - 0.5;
    int kind = (cx * 7 + cy * 3) % 5;
    Col shape = Hsv(Hash(cx, cy, 91), 0.8, 0.95);
    double r = std::sqrt(u * u + v * v), a = std::atan2(v, u);
    double d;  // signed distance in cell units, negative inside
    switch (kind) {
      case 0: d = r - 0.33; break;
      case 1: d = std::max({v - 0.28, -0.87 * u - 0.5 * v - 0.2, 0.87 * u - 0.5 * v - 0.2}); break;
      case 2: d = r - (0.22 + 0.13 * std::cos(5 * a + kPi / 2)); break;
      case 3: d = std::fabs(u) + std::fabs(v) - 0.38; break;
      default: d = std::fabs(r - 0.27) - 0.07; break;
    }
    double aa = 1.5 / C;
    c = Mix(c, shape * 0.55, Smooth(aa, -aa, d - 0.02));  // a thin dark outline
    c = Mix(c, shape, Smooth(aa, -aa, d));
    return c;
  });
}

// Overlapping translucent circles in bright colours (exactly 512x512, and
// named so that the game leaves it as it is).
Picture Circles() {
  const int S = 512;
  Rng rng(123);
  struct Disc {
    double x, y, r;
    Col c;
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 34; ++i)
    discs.push_back({rng.Range(0, S), rng.Range(0, S), rng.Range(25, 110), Hsv(rng.Uniform(), 0.75, 1.0)});
  return Render(S, S, 3, [&](double x, double y) {
    Col c = Mix(Rgb(250, 245, 230), Rgb(220, 235, 250), (x + y) / (2 * S));
    for (const Disc& d : discs) {
      double dist = std::hypot(x - d.x, y - d.y);
      double cover = Smooth(d.r + 0.7, d.r - 0.7, dist);
      c = Mix(c, Mix(c, d.c, 0.55) * 0.97, cover);
      c = Mix(c, d.c * 0.6, Smooth(2.2, 0.8, std::fabs(dist - d.r)));
    }
    return c;
  });
}

// A night village: stars, a crescent moon, hills and a house with a lit
// window (smaller than 512, so the game stretches it).
Picture NightSky() {
  const int W = 400, H = 300;
  Rng rng(77);
  std::vector<std::array<double, 3>> stars;
  for (int i = 0; i < 140; ++i) stars.push_back({rng.Range(0, W), rng.Range(0, H * 0.7), rng.Range(0.4, 1.4)});
  return Render(W, H, 3, [&](double x, double y) {
    Col c = Mix(Rgb(5, 8, 35), Rgb(40, 50, 110), y / H);
    for (const auto& s : stars) {
      double d = std::hypot(x - s[0], y - s[1]);
      c = c + Rgb(255, 250, 220) * (std::exp(-d * d / (s[2] * s[2])) * 0.9);
    }
    double moon = std::hypot(x - 300, y - 70), bite = std::hypot(x - 315, y - 60);
    c = c + Rgb(255, 240, 180) * (0.25 * std::exp(-moon / 40));
    if (moon < 34 && bite > 30) c = Rgb(250, 240, 190);
    double hill1 = H * 0.72 + 25 * std::sin(x / 70) + 12 * std::sin(x / 23);
    double hill2 = H * 0.8 + 18 * std::sin(x / 55 + 2);
    if (y > hill1) c = Rgb(20, 45, 40);
    if (y > hill2) c = Rgb(12, 30, 25);
    // House: wall, roof, window, chimney.
    if (x > 90 && x < 160 && y > 180 && y < 235) c = Rgb(120, 70, 50);
    if (y > 140 && y <= 180 && std::fabs(x - 125) < (y - 140) * 1.1) c = Rgb(140, 40, 35);
    if (x > 140 && x < 150 && y > 145 && y < 170 && std::fabs(x - 125) >= (y - 140) * 1.1) c = Rgb(90, 50, 40);
    if (x > 105 && x < 125 && y > 195 && y < 215) c = Rgb(255, 210, 90);
    if (x > 138 && x < 152 && y > 205 && y < 235) c = Rgb(70, 40, 25);
    return c;
  });
}

// Iridescent soap bubbles on a transparent background (a PNG with alpha
// that the game keeps as it is: named "Puzzle_" and smaller than 512).
Picture Bubbles() {
  const int S = 480;
  Rng rng(321);
  struct Bubble {
    double x, y, r, hue;
  };
  std::vector<Bubble> bubbles;
  for (int i = 0; i < 30; ++i) bubbles.push_back({rng.Range(20, S - 20), rng.Range(20, S - 20), rng.Range(22, 85), rng.Uniform()});
  return Render(S, S, 3, [&](double x, double y) {
    // A faint wash that fades out towards the corners, so the pieces between
    // the bubbles still differ from one another; premultiplied while drawing.
    double wash = 0.45 * Smooth(S * 0.75, S * 0.2, std::hypot(x - S / 2.0, y - S / 2.0));
    Col c = Mix(Rgb(120, 200, 255), Rgb(255, 150, 220), (x + y) / (2.0 * S)) * wash;
    c.a = wash;
    for (const Bubble& b : bubbles) {
      double d = std::hypot(x - b.x, y - b.y) / b.r;
      if (d > 1.02) continue;
      double rim = Smooth(0.55, 1.0, d) * Smooth(1.02, 0.98, d);
      double film = 0.12 + 0.75 * rim;
      Col tint = Hsv(b.hue + d * 0.6 + (y - b.y) / b.r * 0.2, 0.65, 1.0);
      // A highlight on the upper left.
      double hx = x - (b.x - b.r * 0.4), hy = y - (b.y - b.r * 0.4);
      double spot = std::exp(-(hx * hx + hy * hy) / (b.r * b.r * 0.02));
      Col bubble = tint * film + Rgb(255, 255, 255) * spot;
      bubble.a = Clamp01(film + spot);
      c = c * (1 - bubble.a) + bubble;  // premultiplied "over"
    }
    return c;
  });
}

// A butterfly with patterned wings, transparent around it (a large PNG: the
// game turns it into an opaque 512x512 JPEG at start).
Picture Butterfly() {
  const int S = 800;
  return Render(S, S, 2, [&](double x, double y) {
    double u = (x - S / 2.0) / (S * 0.45), v = -(y - S / 2.0) / (S * 0.45);
    double r = std::hypot(u, v), a = std::atan2(v, std::fabs(u));
    // The butterfly curve, as a radius per angle.
    double wing = std::exp(std::sin(a)) - 2 * std::cos(4 * a) + std::pow(std::sin((2 * a - kPi / 2) / 24), 5);
    wing = std::fabs(wing) / 4.2;
    Col c{0, 0, 0, 0};
    double aa = 2.0 / S;
    double inside = Smooth(wing + aa, wing - aa, r);
    if (inside > 0) {
      double t = r / std::max(wing, 1e-3);
      Col w = Mix(Hsv(0.08 + 0.1 * v, 0.9, 1.0), Hsv(0.78, 0.8, 0.55), Smooth(0.35, 0.95, t));
      // Eye spots and a dark vein rim.
      for (double sy : {0.35, -0.3}) {
        double e = std::hypot(std::fabs(u) - 0.45, v - sy);
        w = Mix(w, Rgb(30, 20, 60), Smooth(0.11, 0.1, e));
        w = Mix(w, Rgb(80, 220, 250), Smooth(0.075, 0.065, e));
        w = Mix(w, Rgb(255, 255, 255), Smooth(0.025, 0.015, e));
      }
      w = Mix(w, Rgb(25, 15, 30), Smooth(0.9, 0.97, t));
      c = w * inside;
      c.a = inside;
    }
    // Body and antennae.
    double body = std::hypot(u / 0.045, (v + 0.05) / 0.5);
    if (body < 1) c = Rgb(40, 25, 20);
    for (int side : {-1, 1}) {
      double au = u - side * (v - 0.4) * 0.55;
      if (v > 0.4 && v < 0.8 && std::fabs(au) < 0.008) c = Rgb(40, 25, 20);
    }
    return c;
  });
}

// Honeycomb tiles whose colours drift across the picture, each with a
// lighter inner hexagon.
Picture Hexagons() {
  const int W = 1024, H = 768;
  const double R = 52;
  return Render(W, H, 2, [&](double x, double y) {
    // Axial coordinates of the hexagon containing (x, y), by cube rounding.
    double q = (std::sqrt(3.0) / 3 * x - y / 3.0) / R, r = (2.0 / 3 * y) / R;
    double cx = q, cz = r, cy = -q - r;
    double rx = std::round(cx), ry = std::round(cy), rz = std::round(cz);
    double dx = std::fabs(rx - cx), dy = std::fabs(ry - cy), dz = std::fabs(rz - cz);
    if (dx > dy && dx > dz) rx = -ry - rz;
    else if (dy > dz) ry = -rx - rz;
    else rz = -rx - ry;
    double hx = R * std::sqrt(3.0) * (rx + rz / 2), hy = R * 1.5 * rz;
    double px = std::fabs(x - hx), py = std::fabs(y - hy);
    double dist = std::max(px, px * 0.5 + py * 0.866) / (R * 0.866);  // 1 at the edge
    double hue = 0.55 + 0.35 * std::sin(hx / 300) + 0.2 * std::cos(hy / 200) + 0.08 * Hash(static_cast<int>(rx), static_cast<int>(rz), 5);
    Col c = Hsv(hue, 0.7, 0.85);
    if (dist < 0.55) c = Hsv(hue + 0.08, 0.45, 1.0);
    c = Mix(c, Rgb(30, 30, 40), Smooth(0.9, 0.96, dist));
    return c;
  });
}

// Colour plasma: overlapping waves over a four-corner gradient.
Picture Plasma() {
  const int W = 900, H = 700;
  return Render(W, H, 1, [&](double x, double y) {
    double u = x / W, v = y / H;
    Col corners = Mix(Mix(Rgb(255, 80, 80), Rgb(255, 220, 60), u), Mix(Rgb(60, 120, 255), Rgb(60, 220, 140), u), v);
    double wave = std::sin(x / 37) + std::sin(y / 29 + x / 61) + std::sin(std::hypot(x - 450, y - 350) / 23);
    Col plasma = Hsv(wave / 6 + u * 0.3, 0.6, 1.0);
    return Mix(corners, plasma, 0.45);
  });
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
  fs::create_directories(out, ec);
  struct Item {
    const char* name;
    Picture (*draw)();
    bool png;
  };
  const Item items[] = {
      {"Sonnenuntergang.jpg", Sunset, false},  {"Mandala.jpg", Mandala, false},
      {"Regenbogen.jpg", Stripes, false},      {"Wolken.jpg", Clouds, false},
      {"Formen.jpg", CheckerShapes, false},    {"Puzzle_Kreise.jpg", Circles, false},
      {"Sternennacht.jpg", NightSky, false},   {"Puzzle_Seifenblasen.png", Bubbles, true},
      {"Schmetterling.png", Butterfly, true},  {"Waben.jpg", Hexagons, false},
      {"Farbenspiel.jpeg", Plasma, false},
  };
  bool ok = true;
  for (const Item& item : items) {
    Picture p = item.draw();
    std::string path = (out / item.name).string();
    bool written = item.png ? SavePng(p, path) : SaveJpeg(p, path);
    if (!written) std::fprintf(stderr, "tessaro_gen_samples: cannot write %s\n", path.c_str());
    ok = ok && written;
  }
  return ok ? 0 : 1;
}
