// Background sound through a real audio path, read back from a file of what the device played: on
// Linux SDL's disk audio driver writes it; on Windows (Wine) the ALSA "file" device that
// tests/windows/headless.sh sets up, named to the tests by LANSHAJI_SOUND_CAPTURE.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/sound/sound_player.h"
#include "tests/support/runtime_support.h"
#include "tests/support/sound_files.h"

namespace {

using test::RuntimeHarness;
using namespace std::chrono_literals;

using test::kTest;
#ifdef _WIN32
constexpr int kRate = 48000;  // the device's format under Wine here: 16-bit stereo at 48 kHz
// What the device may still play after a sound has stopped: the system mixer's buffers.
constexpr size_t kLatencyBytes = kRate * 4 / 5;
#else
constexpr int kRate = 44100;  // the device's format: 16-bit stereo at 44.1 kHz
// What the device may still play after a sound has stopped: its buffers (1,024 frames each).
constexpr size_t kLatencyBytes = 4 * 1024 * 4;
#endif

std::string g_capture;

// A WAV file in the device's own format: its samples reach the capture unchanged.
runtime::Bytes Wav(int frames) {
  test::ByteWriter samples;
  for (int i = 0; i < frames * 2; ++i) samples.Le16(uint16_t(int16_t((i * 7919) % 20000 - 10000)));
  return test::Wav(2, kRate, 16, samples.Take());
}

// A MIDI file of one track: a note held for two seconds.
runtime::Bytes Midi() {
  return test::Smf({{0, 0x90, 60, 100,         // note on, middle C
                     0x83, 0x00, 0x80, 60, 0,  // 384 ticks later: note off
                     0, 0xFF, 0x2F, 0}},       // end of track
                   0, 96);                     // format 0, 96 per beat
}

size_t CaptureSize() {
  struct stat st {};
  return stat(g_capture.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

// The samples captured between two sizes of the capture file.
std::vector<int16_t> Captured(size_t from, size_t to) {
  std::vector<uint8_t> all = test::ReadFile(g_capture);
  to = std::min(to, all.size()) & ~size_t(1);
  from = std::min(from & ~size_t(1), to);
  std::vector<int16_t> s((to - from) / 2);
  if (!s.empty()) std::memcpy(s.data(), all.data() + from, s.size() * 2);
  return s;
}

bool Silent(const std::vector<int16_t>& s) {
  return std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; });
}

// Whether the first `n` samples of the WAV's data appear, in order, somewhere in `s`.
bool Contains(const std::vector<int16_t>& s, const runtime::Bytes& wav, size_t n) {
  std::vector<int16_t> want(n);
  std::memcpy(want.data(), wav.data() + 44, n * 2);
  return std::search(s.begin(), s.end(), want.begin(), want.end()) != s.end();
}

class SoundTest : public ::testing::Test {
 protected:
#ifdef _WIN32
  // The file the system's device writes to, made afresh for each test by whoever runs it.
  void SetUp() override {
    const char* capture = std::getenv("LANSHAJI_SOUND_CAPTURE");
    if (!capture) GTEST_SKIP() << "no capture of the audio device is set up";
    g_capture = capture;
  }
#else
  // The device is opened with each test's platform and starts its file afresh: one file each.
  void SetUp() override {
    static int n = 0;
    g_capture = test::TempDir() + "/capture" + std::to_string(++n) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", g_capture.c_str(), 1);
  }
#endif

  // A window whose background sound is `sound` in play mode `mode`.
  runtime::Runtime& Load(RuntimeHarness& t, const runtime::Bytes& sound, int mode) {
    t.assets["sound"] = sound;
    t.UseTestWindow("width = 206\nheight = 125\nbackground_sound = \"sound\"\nsound_play_mode = " +
                    std::to_string(mode));
    EXPECT_TRUE(t.LoadTestWindow());
    return *t.rt;
  }

  // Waits until something not silent has been captured past `from`, for at most `bytes` of
  // capture; true when it came. A synthesiser may take a moment to start on a loaded machine.
  static bool SoundArrives(size_t from, size_t bytes) {
    for (int i = 0; i < 400; ++i) {
      size_t now = CaptureSize();
      if (!Silent(Captured(from, now))) return true;
      if (now >= from + bytes) return false;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Waits until the capture has grown by `bytes` past `from` (the device writes in real time).
  static size_t GrownBy(size_t from, size_t bytes) {
    for (int i = 0; i < 400 && CaptureSize() < from + bytes; ++i) std::this_thread::sleep_for(5ms);
    return CaptureSize();
  }
};

TEST_F(SoundTest, ARepeatedWavPlaysWhileTheWindowLivesAndStopsWithIt) {
  RuntimeHarness t;
  const runtime::Bytes wav = Wav(kRate / 10);  // 0.1 s
  const size_t start = CaptureSize();
  Load(t, wav, 0);
  const platform::WindowId top = t.Top(kTest);
  size_t alive = GrownBy(start, 4 * kRate * 4 / 10);  // 0.4 s: four times the sound's length
  std::vector<int16_t> while_alive = Captured(start, alive);
  EXPECT_FALSE(Silent(while_alive));
  EXPECT_TRUE(Contains(while_alive, wav, 2048)) << "the WAV's samples are what the device plays";
  EXPECT_FALSE(Silent(Captured(alive - kRate * 4 / 20, alive))) << "still playing after 0.35 s";
  EXPECT_TRUE(t.p().SoundPlaying(top));
  t.p().Destroy(top);
  size_t destroyed = CaptureSize();
  size_t later = GrownBy(destroyed, kLatencyBytes + kRate * 4 / 5);
  EXPECT_TRUE(Silent(Captured(destroyed + kLatencyBytes, later))) << "silent once it is gone";
}

TEST_F(SoundTest, APlayOnceWavStopsByItself) {
  RuntimeHarness t;
  const runtime::Bytes wav = Wav(kRate / 10);
  const size_t start = CaptureSize();
  Load(t, wav, 1);
  size_t alive = GrownBy(start, kLatencyBytes + 4 * kRate * 4 / 10);
  std::vector<int16_t> s = Captured(start, alive);
  EXPECT_TRUE(Contains(s, wav, 2048));
  EXPECT_TRUE(Silent(Captured(alive - kRate * 4 / 5 / 4, alive))) << "over after 0.1 s";
  EXPECT_FALSE(t.p().SoundPlaying(t.Top(kTest)));
  EXPECT_TRUE(t.p().Exists(t.Top(kTest)));
}

TEST_F(SoundTest, AMidiSoundIsSynthesisedUntilTheWindowGoes) {
  RuntimeHarness t;
  const size_t start = CaptureSize();
  Load(t, Midi(), 0);
  const platform::WindowId top = t.Top(kTest);
  EXPECT_TRUE(SoundArrives(start, 3 * kRate * 4)) << "the note sounds within 3 s";
  EXPECT_TRUE(t.p().SoundPlaying(top));
  t.p().Destroy(top);
  size_t destroyed = CaptureSize();
  size_t later = GrownBy(destroyed, kLatencyBytes + kRate * 4 / 5);
  EXPECT_TRUE(Silent(Captured(destroyed + kLatencyBytes, later)));
}

TEST_F(SoundTest, SoundsThatDoNotStartLeaveTheWindowSilentAndWorking) {
  struct Case {
    const char* name;
    runtime::Bytes sound;
    int mode;
  } cases[] = {
      {"play mode 2", Wav(kRate / 10), 2},
      {"neither WAV nor MIDI", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"a WAV header and nothing after it",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
       0},
      {"a MIDI header and nothing after it", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeHarness t;
    const size_t start = CaptureSize();
    Load(t, c.sound, c.mode);
    EXPECT_FALSE(t.p().SoundPlaying(t.Top(kTest)));
    size_t later = GrownBy(start, kLatencyBytes + kRate * 4 / 5);
    EXPECT_TRUE(Silent(Captured(start + kLatencyBytes, later)));
  }
}

// The synthesiser's sequencer reads a piece in the audio thread, holding the device, and restarts
// a repeated one that it cannot read, or that takes no time, without end: every later call into
// the mixer would wait forever. Such pieces are refused, or played once.
TEST_F(SoundTest, RepeatedPiecesTheSequencerWouldLoopOnLeaveTheMixerFree) {
  struct Case {
    const char* name;
    runtime::Bytes sound;
  } cases[] = {
      {"a data byte where an event should start",
       {'M', 'T', 'h', 'd', 0,    0, 0,    6,  0,   0,    0, 1,    0,  0x60, 'M', 'T',  'r',  'k',
        0,   0,   0,   13,  0x2A, 0, 0x90, 60, 100, 0x83, 0, 0x80, 60, 0,    0,   0xFF, 0x2F, 0}},
      {"a note struck and released at once",
       {'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,   0, 0,    1,  0, 0x60, 'M',  'T',  'r',
        'k', 0,   0,   0,   12, 0, 0x90, 60, 100, 0, 0x80, 60, 0, 0,    0xFF, 0x2F, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeHarness t;
    Load(t, c.sound, 0);
    const platform::WindowId top = t.Top(kTest);
    GrownBy(CaptureSize(), 2 * kLatencyBytes);  // the device has asked for sound since
    // Each of these would wait forever on a looping sequencer (and the test time out).
    (void)t.p().SoundPlaying(top);
    t.p().Destroy(top);
    EXPECT_FALSE(t.p().Exists(top));
  }
}

TEST(SoundFormatTest, TheFirstBytesTellTheFormat) {
  using platform::SoundFormat;
  auto of = [](std::string s) {
    return platform::SoundFormatOf(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  EXPECT_EQ(of(std::string("RIFF\0\0\0\0WAVE", 12)), SoundFormat::kWav);
  EXPECT_EQ(of(std::string("RIFF\0\0\0\0AVI ", 12)), SoundFormat::kUnknown);
  EXPECT_EQ(of("MThd"), SoundFormat::kMidi);
  EXPECT_EQ(of("MTh"), SoundFormat::kUnknown);
  EXPECT_EQ(of("RIFF"), SoundFormat::kUnknown);
}

}  // namespace
