// Ogg Vorbis decoding (libvorbisfile, always from memory) and the mixer.
//
// Every play is a new voice; voices overlap and end at their sound's end.
// The game thread only appends to a short hand-over list under a mutex; the
// audio thread takes that list over in one swap and mixes its own voices, so
// neither side holds the lock for longer than a few pointer moves.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "backend.h"
#include "platform.h"
#include "testing_hooks.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- decoding

struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

size_t ReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* r = static_cast<MemoryReader*>(source);
  if (size == 0 || nmemb == 0) return 0;
  const size_t left = r->size - r->pos;
  const size_t items = std::min(nmemb, left / size);
  if (items) std::memcpy(ptr, r->data + r->pos, items * size);
  r->pos += items * size;
  return items;
}

long TellCb(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// Linear interpolation to the mixer's rate; good enough for short effects.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int channels, int rate) {
  const size_t inFrames = in.size() / static_cast<size_t>(channels);
  if (inFrames == 0) return {};
  const auto outFrames = static_cast<size_t>(
      (static_cast<unsigned long long>(inFrames) * backend::kMixRate + static_cast<unsigned>(rate) / 2) /
      static_cast<unsigned>(rate));
  std::vector<int16_t> out(outFrames * static_cast<size_t>(channels));
  const double step = static_cast<double>(rate) / backend::kMixRate;
  for (size_t f = 0; f < outFrames; ++f) {
    const double srcPos = static_cast<double>(f) * step;
    size_t i0 = static_cast<size_t>(srcPos);
    if (i0 >= inFrames) i0 = inFrames - 1;
    const size_t i1 = std::min(i0 + 1, inFrames - 1);
    const double t = srcPos - static_cast<double>(i0);
    for (int c = 0; c < channels; ++c) {
      const double a = in[i0 * channels + c];
      const double b = in[i1 * channels + c];
      const double v = a + (b - a) * t;
      out[f * channels + c] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
    }
  }
  return out;
}

// ---------------------------------------------------------------- mixer

struct Voice {
  std::shared_ptr<const Sound> sound;
  size_t frame = 0;  // next frame to play
};

// At most this many voices sound at once (the oldest gives way). It also
// bounds the hand-over list when no audio device ever pulls from it.
constexpr size_t kMaxVoices = 64;

std::mutex g_handMutex;        // guards g_handOver
std::vector<Voice> g_handOver;  // started by PlaySound, not yet mixed
std::mutex g_mixMutex;          // guards g_voices (one audio thread; tests)
std::vector<Voice> g_voices;    // owned by the mixing side

void Limit(std::vector<Voice>& voices) {
  if (voices.size() > kMaxVoices)
    voices.erase(voices.begin(), voices.begin() + static_cast<long>(voices.size() - kMaxVoices));
}

}  // namespace

TSound LoadSoundFromMemory(const uint8_t* data, size_t size, bool loop) {
  if (!data || size == 0) return nullptr;
  MemoryReader reader{data, size, 0};
  OggVorbis_File vf;
  // Opened as a stream, without a seek callback: we decode once from the
  // start anyway, and vorbisfile's seekable open (its search for the links
  // of a chained file) leaks memory on some damaged files.
  const ov_callbacks callbacks{ReadCb, nullptr, nullptr, TellCb};
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) return nullptr;

  const vorbis_info* info = ov_info(&vf, -1);
  if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
      info->rate > 1000000) {
    ov_clear(&vf);
    return nullptr;
  }
  const int channels = info->channels;
  const int rate = static_cast<int>(info->rate);

  std::vector<int16_t> samples;
  char buffer[8192];
  int firstLink = -1;
  bool failed = false;
  for (;;) {
    int link = 0;
    const long got = ov_read(&vf, buffer, sizeof buffer, 0 /*little endian*/, 2, 1, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: skip it
    if (got < 0) {
      failed = true;
      break;
    }
    if (firstLink < 0) firstLink = link;
    if (link != firstLink) {
      // A chained stream may change its format; keep the first part only.
      const vorbis_info* li = ov_info(&vf, link);
      if (!li || li->channels != channels || li->rate != info->rate) break;
    }
    const size_t n = static_cast<size_t>(got) / 2;
    const size_t at = samples.size();
    samples.resize(at + n);
    for (size_t i = 0; i < n; ++i) {
      const auto lo = static_cast<uint8_t>(buffer[2 * i]);
      const auto hi = static_cast<uint8_t>(buffer[2 * i + 1]);
      samples[at + i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
  }
  ov_clear(&vf);
  if (failed && samples.empty()) return nullptr;
  samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));

  auto sound = std::make_shared<Sound>();
  sound->channels = channels;
  sound->rate = backend::kMixRate;
  sound->samples = rate == backend::kMixRate ? std::move(samples) : Resample(samples, channels, rate);
  sound->loop = loop;
  return sound;
}

TSound LoadSound(const std::string& source, bool loop) {
  TSound sound;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (source.rfind("incbin::", 0) == 0) {
    if (FindAsset(source.substr(8), &data, &size)) sound = LoadSoundFromMemory(data, size, loop);
  } else {
    std::vector<uint8_t> bytes;
    if (ReadSource(source, bytes)) sound = LoadSoundFromMemory(bytes.data(), bytes.size(), loop);
  }
  if (sound) sound->source = source;
  return sound;
}

void PlaySound(const TSound& sound) {
  if (!sound) return;
  {
    std::lock_guard<std::mutex> lock(g_handMutex);
    g_handOver.push_back(Voice{sound, 0});
    Limit(g_handOver);
  }
  backend::Current().SoundStarted(sound->source);
}

namespace backend {

void MixAudio(int16_t* out, int frames) {
  if (!out || frames <= 0) return;
  std::lock_guard<std::mutex> mixLock(g_mixMutex);
  {
    std::vector<Voice> fresh;
    {
      std::lock_guard<std::mutex> lock(g_handMutex);
      fresh.swap(g_handOver);
    }
    for (Voice& v : fresh) g_voices.push_back(std::move(v));
    Limit(g_voices);
  }

  static thread_local std::vector<int32_t> acc;
  acc.assign(static_cast<size_t>(frames) * 2, 0);
  for (Voice& v : g_voices) {
    const Sound& s = *v.sound;
    const size_t total = s.Frames();
    if (total == 0 || (s.channels != 1 && s.channels != 2)) {
      v.frame = total;
      continue;
    }
    size_t f = 0;
    while (f < static_cast<size_t>(frames)) {
      if (v.frame >= total) {
        if (!s.loop) break;
        v.frame = 0;
      }
      const size_t n = std::min(static_cast<size_t>(frames) - f, total - v.frame);
      const int16_t* src = s.samples.data() + v.frame * static_cast<size_t>(s.channels);
      int32_t* dst = acc.data() + f * 2;
      if (s.channels == 2) {
        for (size_t i = 0; i < 2 * n; ++i) dst[i] += src[i];
      } else {
        for (size_t i = 0; i < n; ++i) {
          dst[2 * i] += src[i];
          dst[2 * i + 1] += src[i];
        }
      }
      v.frame += n;
      f += n;
    }
  }
  g_voices.erase(std::remove_if(g_voices.begin(), g_voices.end(),
                                [](const Voice& v) {
                                  const size_t total = v.sound->Frames();
                                  return total == 0 || (!v.sound->loop && v.frame >= total);
                                }),
                 g_voices.end());

  for (size_t i = 0; i < acc.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32768, 32767));
}

}  // namespace backend

namespace testing {
void ResetMixer() {
  std::lock_guard<std::mutex> mixLock(g_mixMutex);
  g_voices.clear();
  std::lock_guard<std::mutex> lock(g_handMutex);
  g_handOver.clear();
}
}  // namespace testing

}  // namespace platform
