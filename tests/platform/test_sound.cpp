// Sound: decoding Ogg Vorbis made here with libvorbisenc, and the mixer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/start_values.h"

using namespace platform;

namespace {

// Exercises sound decoding and the mixer without an audio device. Sounds are either raw samples
// wrapped by MakeSound or sines encoded by EncodeOgg and decoded again. PlaySound starts a voice,
// and Mix pulls interleaved stereo frames from backend::MixAudio; each pull moves the running
// voices forward, so the order of plays and mixes decides what is heard. Vorbis is lossy, so
// decoded sines are judged by frame count, by pitch through Crossings and by loudness through
// Peak, while mixer output is compared sample for sample.
constexpr double kPi = 3.14159265358979323846;

// Encodes `frames` frames of a sine (channel c at freq * (c + 1)) as Ogg Vorbis.
std::vector<uint8_t> EncodeOgg(int channels, int rate, int frames, double freq = 440.0,
                               double amplitude = 0.5) {
  std::vector<uint8_t> out;
  oggwrite::AppendOggVorbis(out, channels, rate, frames, 0.5f, 12345, [&](int c, int i) {
    // The product is already a double when it reaches i, so dividing by rate is not an integer
    // division.
    return amplitude * std::sin(2 * kPi * freq * (c + 1) * i / rate);
  });
  return out;
}

TSound MakeSound(int channels, std::vector<int16_t> samples, const std::string& source = "test") {
  auto s = std::make_shared<Sound>();
  s->channels = channels;
  // Set to the mixer's own rate, so that one sample frame corresponds to one output frame in the
  // tests.
  s->rate = backend::kMixRate;
  s->samples = std::move(samples);
  s->source = source;
  return s;
}

std::vector<int16_t> Mix(int frames) {
  // The buffer starts with a non-zero filler, so frames the mixer fails to write are noticed;
  // silence has to be written as zeros.
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
  backend::MixAudio(out.data(), frames);
  return out;
}

// Zero crossings of one channel, for the pitch of a decoded sine.
int Crossings(const Sound& s, int channel) {
  int n = 0;
  for (size_t f = 1; f < s.Frames(); ++f) {
    const int a = s.samples[(f - 1) * s.channels + channel];
    const int b = s.samples[f * s.channels + channel];
    // Zero counts as positive, so a wave passing through exactly 0 is counted once and not twice.
    // A sine gives two crossings per period.
    if ((a < 0) != (b < 0)) ++n;
  }
  return n;
}

double Peak(const Sound& s, int channel) {
  int peak = 0;
  // Widening to int before abs matters for -32768, whose magnitude does not fit in 16 bits.
  for (size_t f = 0; f < s.Frames(); ++f) peak = std::max(peak, std::abs(int(s.samples[f * s.channels + channel])));
  return peak / 32767.0;
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tessaro_sound_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  // Removes the directory with whatever the test wrote into it, so files need no cleanup of their
  // own.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

// ---------------------------------------------------------------- mixer

using Mixer = support::StartValuesTest;

TEST_F(Mixer, OverlappingPlaysSumWithSaturationAndEndAtTheSoundsEnd) {
  const TSound a = MakeSound(1, std::vector<int16_t>(100, 20000));
  PlaySound(a);
  // Takes half of the 100 frames and leaves the voice in the middle of the sound. The mono value
  // reaches both channels at full level.
  std::vector<int16_t> out = Mix(50);
  for (int16_t v : out) ASSERT_EQ(v, 20000);

  // The second play starts at once on its own voice while the first goes on.
  PlaySound(a);
  out = Mix(100);
  for (int f = 0; f < 50; ++f) {
    ASSERT_EQ(out[2 * f], 32767) << "frame " << f;  // 20000 + 20000 saturates
    ASSERT_EQ(out[2 * f + 1], 32767) << "frame " << f;
  }
  for (int f = 50; f < 100; ++f) {
    ASSERT_EQ(out[2 * f], 20000) << "frame " << f;  // the first voice has ended
    ASSERT_EQ(out[2 * f + 1], 20000) << "frame " << f;
  }
  // The second voice ended with its last frame: silence, not a loop.
  out = Mix(64);
  for (int16_t v : out) ASSERT_EQ(v, 0);
}

TEST_F(Mixer, StereoChannelsStaySeparateAndSaturateDownwards) {
  std::vector<int16_t> lr;
  for (int f = 0; f < 10; ++f) {
    lr.push_back(-30000);
    lr.push_back(1000 * f);
  }
  const TSound s = MakeSound(2, lr);
  PlaySound(s);
  PlaySound(s);
  // Asks for two frames more than the sound has, to see silence after the end. On the left, -30000
  // twice is -60000 and is held at -32768; the right sum reaches at most 18000 and stays exact.
  const std::vector<int16_t> out = Mix(12);
  for (int f = 0; f < 10; ++f) {
    EXPECT_EQ(out[2 * f], -32768) << "frame " << f;
    EXPECT_EQ(out[2 * f + 1], 2000 * f) << "frame " << f;
  }
  for (int f = 10; f < 12; ++f) {
    EXPECT_EQ(out[2 * f], 0);
    EXPECT_EQ(out[2 * f + 1], 0);
  }
}

TEST_F(Mixer, DifferentSoundsOverlapAndEachPlayIsLogged) {
  headless::Install();
  // The clock is set before the plays because the log records the time of each one, checked below
  // as 250.
  headless::SetNow(250);
  const TSound low = MakeSound(1, std::vector<int16_t>(30, 100), "incbin::Sounds\\Mouse_click.ogg");
  const TSound high = MakeSound(1, std::vector<int16_t>(10, -7), "incbin::Sounds\\Bell small jingle.ogg");
  PlaySound(low);
  PlaySound(high);
  PlaySound(nullptr);  // a sound that was never loaded: nothing at all
  const std::vector<int16_t> out = Mix(40);
  // Both sounds run during frames 0 to 9: 100 - 7 = 93. From frame 10 on just the longer one is
  // left.
  EXPECT_EQ(out[0], 93);
  EXPECT_EQ(out[2 * 9 + 1], 93);
  EXPECT_EQ(out[2 * 10], 100);
  EXPECT_EQ(out[2 * 29], 100);
  EXPECT_EQ(out[2 * 30], 0);
  // Two entries for three calls: the null sound is not logged either.
  ASSERT_EQ(headless::Sounds().size(), 2u);
  EXPECT_EQ(headless::Sounds()[0].source, "incbin::Sounds\\Mouse_click.ogg");
  EXPECT_EQ(headless::Sounds()[0].time, 250);
  // The count is looked up by the last part of the source, without the prefix and folder.
  EXPECT_EQ(headless::CountSounds("Bell small jingle.ogg"), 1);
}

TEST_F(Mixer, NoPlayIsLostWhileTheAudioThreadMixes) {
  // Every play adds exactly its samples, whenever the audio thread picks it up.
  const TSound one = MakeSound(1, std::vector<int16_t>(10, 1));
  std::atomic<bool> stop{false};
  std::atomic<int> mixes{0};
  std::atomic<long long> sum{0};
  std::thread audio([&] {
    std::vector<int16_t> out(2 * 16);
    while (!stop) {
      backend::MixAudio(out.data(), 16);
      long long s = 0;
      // Adds up the left channel alone; a mono sound appears in both, and counting both would
      // double the total.
      for (size_t i = 0; i < out.size(); i += 2) s += out[i];
      // The sum is updated before the counter, so whoever sees a new value of mixes also sees the
      // samples of that mix in sum.
      sum += s;
      ++mixes;
    }
  });
  const int kPlays = 400;
  for (int i = 0; i < kPlays; ++i) {
    PlaySound(one);
    if (i % 8 == 7) {
      // Let the audio side catch up now and then, as a real device does.
      const int seen = mixes;
      while (mixes < seen + 2) std::this_thread::yield();
    }
  }
  // The last plays still have to be mixed out before the thread is stopped. A sound of 10 frames
  // fits into one block of 16, so a few further mixes are enough.
  const int seen = mixes;
  while (mixes < seen + 4) std::this_thread::yield();
  stop = true;
  // The thread uses local variables by reference, so it must have finished before the test
  // returns, and before the final sum is read.
  audio.join();
  EXPECT_EQ(sum.load(), kPlays * 10LL);
}

// ---------------------------------------------------------------- decoding

using SoundDecoding = support::StartValuesTest;

TEST_F(SoundDecoding, DecodesStereoAtTheMixRateSampleExact) {
  const int frames = 11025;  // 0.25 s
  const std::vector<uint8_t> ogg = EncodeOgg(2, 44100, frames, 441.0);
  ASSERT_FALSE(ogg.empty());
  const TSound s = LoadSoundFromMemory(ogg.data(), ogg.size());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->channels, 2);
  EXPECT_EQ(s->rate, 44100);
  // Vorbis codes in blocks, but the stream records its true length, so the padding of the last
  // block must be cut off and the frame count is exact.
  EXPECT_EQ(s->Frames(), static_cast<size_t>(frames));
  EXPECT_FALSE(s->loop);
  // Left 441 Hz, right 882 Hz: 2 crossings per period.
  EXPECT_NEAR(Crossings(*s, 0), 2 * 441 / 4, 4);
  // The right channel has twice the pitch of the left, so swapped or mixed channels would show. In
  // a quarter of a second 882 Hz gives 2 * 882 / 4 = 441 crossings.
  EXPECT_NEAR(Crossings(*s, 1), 2 * 882 / 4, 4);
  EXPECT_NEAR(Peak(*s, 0), 0.5, 0.08);
}

TEST_F(SoundDecoding, ResamplesMonoToTheMixRate) {
  struct Case {
    int rate;
    int frames;
  } cases[] = {{22050, 11025}, {48000, 24000}, {8000, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::vector<uint8_t> ogg = EncodeOgg(1, c.rate, c.frames, 500.0);
    ASSERT_FALSE(ogg.empty());
    // The third argument asks for a looping sound; the flag is checked on the result.
    const TSound s = LoadSoundFromMemory(ogg.data(), ogg.size(), true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->channels, 1);
    EXPECT_EQ(s->rate, 44100);
    EXPECT_TRUE(s->loop);
    // Half a second at any rate stays half a second, and 500 Hz stays 500 Hz.
    EXPECT_NEAR(static_cast<double>(s->Frames()), 22050.0, 2.0);
    // 500 periods per second for half a second, with two crossings each, make 500. Samples copied
    // without resampling would miss the frame count above.
    EXPECT_NEAR(Crossings(*s, 0), 500, 6);
    EXPECT_NEAR(Peak(*s, 0), 0.5, 0.08);
  }
}

TEST_F(SoundDecoding, SourcesThatAreNoReadableOggVorbisGiveNone) {
  const std::vector<uint8_t> good = EncodeOgg(1, 44100, 4410);
  // The unmodified stream loads, so the damaged versions below fail because of their damage.
  ASSERT_TRUE(LoadSoundFromMemory(good.data(), good.size()));
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 + (i >> 3));
  std::vector<uint8_t> garbledHeaders = good;
  // The first 40 bytes stay intact, including the mark that identifies an Ogg stream, so
  // recognising the start of the file is not enough to accept it.
  for (size_t i = 40; i < 200 && i < garbledHeaders.size(); ++i) garbledHeaders[i] ^= 0x5a;
  // A correctly encoded stream that is refused for its number of channels, not for damage.
  const std::vector<uint8_t> threeChannels = EncodeOgg(3, 44100, 4410);
  ASSERT_FALSE(threeChannels.empty());
  const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  struct Case {
    const char* what;
    const uint8_t* data;
    size_t size;
  } cases[] = {
      {"nothing", nullptr, 0},
      {"empty", good.data(), 0},
      {"first bytes only", good.data(), 30},
      {"headers cut short", good.data(), 100},
      {"garbled headers", garbledHeaders.data(), garbledHeaders.size()},
      {"noise", noise.data(), noise.size()},
      {"a PNG", png, sizeof png},
      {"three channels", threeChannels.data(), threeChannels.size()},
  };
  // EXPECT lets the loop go on after a failure, so each wrongly accepted source is reported by
  // name.
  for (const Case& c : cases) EXPECT_FALSE(LoadSoundFromMemory(c.data, c.size)) << c.what;
}

TEST_F(SoundDecoding, ReadsFilesAndEmbeddedAssetsAndRemembersTheSource) {
  static const std::vector<uint8_t> ogg = EncodeOgg(1, 44100, 8820);  // outlives the registry
  ASSERT_FALSE(ogg.empty());
  // Registered without the "incbin::" prefix; the prefix in LoadSound selects embedded assets over
  // files on disk.
  RegisterAsset("Sounds\\probe.ogg", ogg.data(), ogg.size());
  const TSound embedded = LoadSound("incbin::Sounds\\probe.ogg");
  ASSERT_TRUE(embedded);
  EXPECT_EQ(embedded->source, "incbin::Sounds\\probe.ogg");
  EXPECT_EQ(embedded->Frames(), 8820u);
  EXPECT_FALSE(LoadSound("incbin::Sounds\\missing.ogg"));
  EXPECT_FALSE(LoadSound("incbin::sounds\\probe.ogg"));  // names are case-sensitive

  TempDir dir;
  const std::string path = dir.path() + "/fx.ogg";
  {
    // The inner block closes the stream, which writes out its buffer before LoadSound opens the
    // file.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
  }
  const TSound file = LoadSound(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->source, path);
  // The same bytes from disk and from memory have to decode to identical samples, although the
  // codec is lossy.
  EXPECT_EQ(file->samples, embedded->samples);
  EXPECT_FALSE(LoadSound(dir.path() + "/missing.ogg"));
  EXPECT_FALSE(LoadSound(dir.path()));  // a directory
  {
    std::ofstream f(dir.path() + "/text.ogg");
    f << "not a sound at all";
  }
  // The file exists and can be read; its contents are what makes the load fail.
  EXPECT_FALSE(LoadSound(dir.path() + "/text.ogg"));
}

TEST_F(SoundDecoding, DecodedSoundPlaysThroughTheMixerOnBothChannels) {
  const std::vector<uint8_t> ogg = EncodeOgg(1, 44100, 2000);
  const TSound s = LoadSoundFromMemory(ogg.data(), ogg.size());
  ASSERT_TRUE(s);
  PlaySound(s);
  const std::vector<int16_t> out = Mix(2100);
  for (size_t f = 0; f < 2000; ++f) {
    // The sound is mono, so the frame number indexes its samples directly, while the output needs
    // 2 * f. At the mix rate and with a single voice, samples pass through unchanged.
    ASSERT_EQ(out[2 * f], s->samples[f]) << f;
    ASSERT_EQ(out[2 * f + 1], s->samples[f]) << f;
  }
  // Frame 2050 lies beyond the 2000 frames of the sound, within the 100 extra frames requested,
  // and must be silent.
  EXPECT_EQ(out[2 * 2050], 0);
}
