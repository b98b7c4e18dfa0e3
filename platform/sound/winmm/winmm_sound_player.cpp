/*
 * Plays WAV and MIDI data on Windows through the winmm functions in WinmmApi, keeping one
 * heap-held Sound per key in sounds_. Play stops the key's old sound, picks PlayWav or PlayMidi by
 * the data's first bytes, and stores the Sound only once the system has accepted its buffers. WAV
 * data is bounded, split into format and samples, and written as one buffer that the system loops
 * when repeated. MIDI is checked, turned into MIDIEVENT buffers and queued on a stream whose done
 * notifications reach OnMidiDone through a message-only window. Stop resets, unprepares and closes
 * whatever handle a Sound holds.
 */
#include "platform/sound/winmm/winmm_sound_player.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sound/midi_check.h"
#include "platform/sound/midi_stream.h"
#include "platform/sound/wav_check.h"

namespace platform {
namespace {

// The most a MIDI stream buffer may hold, in MIDIEVENT words of three (delta, stream, event).
constexpr size_t kWordsPerBuffer = 60000 / sizeof(DWORD) / 3 * 3;
// A repeated WAV sound shorter than this many bytes is written out several times over in one
// buffer, so that the system loops a buffer a few times a second rather than thousands of times.
constexpr size_t kMinLoopBytes = 64 * 1024;
// Caps the copies of a short repeated sound: a 10,000-byte sound is copied while under 64 KiB,
// giving 70,000 bytes (seven copies).
constexpr size_t kMaxLoopBytes = 4 * 1024 * 1024;

// Little-endian value of n bytes, read from the last byte down: 0x44 0xAC 0x00 0x00 gives 44100.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The format and sample chunks of WAV data that BoundWav has bounded.
struct WavParts {
  // At least sizeof(WAVEFORMATEX) bytes, zero-filled, so a 16-byte PCM chunk gets a cbSize of 0.
  std::vector<uint8_t> format;  // a WAVEFORMATEX, cbSize holding the extra bytes that follow
  // Points into the span SplitWav was given, so that data must outlive every use of it.
  std::span<const uint8_t> samples;
};

bool SplitWav(std::span<const uint8_t> wav, WavParts* parts, std::string* why) {
  bool have_format = false, have_samples = false;
  // When a chunk appears twice, the later one replaces what the earlier one set.
  for (size_t pos = 12; wav.size() - pos >= 8;) {
    const uint32_t size = Le(&wav[pos + 4], 4);
    const size_t body = pos + 8, length = std::min<size_t>(size, wav.size() - body);
    if (std::memcmp(&wav[pos], "fmt ", 4) == 0 && length >= 16) {
      parts->format.assign(wav.begin() + body, wav.begin() + body + length);
      parts->format.resize(std::max<size_t>(length, sizeof(WAVEFORMATEX)), 0);
      // cbSize is cut to the bytes really after the 18: a 40-byte chunk claiming 100 extra bytes
      // gets 22.
      const uint16_t extra =
          length >= 18 ? uint16_t(std::min<size_t>(Le(&wav[body + 16], 2), length - 18)) : 0;
      // memcpy writes into the byte vector without needing WAVEFORMATEX alignment.
      std::memcpy(&parts->format[16], &extra, 2);
      have_format = true;
    } else if (std::memcmp(&wav[pos], "data", 4) == 0) {
      parts->samples = wav.subspan(body, length);
      have_samples = true;
    }
    pos = body + length + (length & 1);
    // Without this, wav.size() - pos would wrap around as unsigned once pos passed the end, and
    // the loop would read beyond the data.
    if (pos > wav.size()) break;
  }
  if (!have_format) *why = "the WAV data has no format chunk";
  if (have_format && !have_samples) *why = "the WAV data has no samples";
  return have_format && have_samples;
}

// Failed("x", 2) gives "x (multimedia error 2)".
std::string Failed(const char* what, MMRESULT r) {
  return std::string(what) + " (multimedia error " + std::to_string(r) + ")";
}

// The stream posts MM_MOM_DONE with the stream handle in wp and the returned MIDIHDR in lp; until
// CallbackWindow stores the player in GWLP_USERDATA, the lookup gives null and the message is
// dropped.
LRESULT CALLBACK CallbackProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == MM_MOM_DONE) {
    if (auto* player = reinterpret_cast<WinmmSoundPlayer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
      player->OnMidiDone(reinterpret_cast<HMIDISTRM>(wp), reinterpret_cast<MIDIHDR*>(lp));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

std::optional<WinmmApi> WinmmApi::Load(std::string* why) {
  std::optional<os::Library> library = os::Library::Open("winmm.dll", why);
  if (!library) return std::nullopt;
  WinmmApi api;
  // Loaded for the rest of the run: the system's audio threads run its code until they end.
  library->Keep();
  const os::Library& l = *library;
  // The && chain stops at the first function that cannot be bound.
  const bool all =
      l.Bind("waveOutGetNumDevs", &api.waveOutGetNumDevs) &&
      l.Bind("waveOutOpen", &api.waveOutOpen) &&
      l.Bind("waveOutPrepareHeader", &api.waveOutPrepareHeader) &&
      l.Bind("waveOutWrite", &api.waveOutWrite) && l.Bind("waveOutReset", &api.waveOutReset) &&
      l.Bind("waveOutUnprepareHeader", &api.waveOutUnprepareHeader) &&
      l.Bind("waveOutClose", &api.waveOutClose) && l.Bind("midiStreamOpen", &api.midiStreamOpen) &&
      l.Bind("midiStreamProperty", &api.midiStreamProperty) &&
      l.Bind("midiOutPrepareHeader", &api.midiOutPrepareHeader) &&
      l.Bind("midiStreamOut", &api.midiStreamOut) &&
      l.Bind("midiStreamRestart", &api.midiStreamRestart) &&
      l.Bind("midiOutReset", &api.midiOutReset) &&
      l.Bind("midiOutUnprepareHeader", &api.midiOutUnprepareHeader) &&
      l.Bind("midiStreamClose", &api.midiStreamClose);
  if (!all) {
    *why = "winmm.dll lacks functions this program uses";
    return std::nullopt;
  }
  // Shared, so copies of the WinmmApi, such as the one moved into a player, hold the same library.
  api.library_ = std::make_shared<os::Library>(std::move(*library));
  return api;
}

// A Sound is reached through a unique_ptr so that the headers and buffers whose addresses the
// system holds never move when sounds_ changes.
struct WinmmSoundPlayer::Sound {
  // WAV: one buffer, looped by the system when repeated.
  HWAVEOUT wave = nullptr;
  std::vector<uint8_t> format, samples;
  WAVEHDR wave_header{};
  // MIDI: the stream in buffers, queued together and again when a repeated piece ends.
  HMIDISTRM stream = nullptr;
  // Each inner vector holds at most kWordsPerBuffer words; there is always at least one, even for
  // a piece with no events.
  std::vector<std::vector<DWORD>> buffers;
  // Sized once in PlayMidi and never resized: the system and OnMidiDone hold these addresses.
  std::vector<MIDIHDR> midi_headers;
  // Used only by MIDI; a repeated WAV loops through its header's flags.
  bool repeat = false;
};

std::unique_ptr<WinmmSoundPlayer> WinmmSoundPlayer::Open(std::string* why) {
  std::optional<WinmmApi> api = WinmmApi::Load(why);
  if (!api) return nullptr;
  return std::make_unique<WinmmSoundPlayer>(std::move(*api));
}

WinmmSoundPlayer::WinmmSoundPlayer(WinmmApi api) : api_(std::move(api)) {}

WinmmSoundPlayer::~WinmmSoundPlayer() {
  while (!sounds_.empty()) Stop(sounds_.begin()->first);
  if (window_) DestroyWindow(window_);
}

bool WinmmSoundPlayer::Play(uint64_t key, std::span<const uint8_t> data, bool repeat,
                            std::string* why) {
  // Replaying a key restarts it; when the new data fails, the old sound has already been stopped.
  Stop(key);
  auto sound = std::make_unique<Sound>();
  bool started = false;
  switch (SoundFormatOf(data)) {
    case SoundFormat::kWav:
      started = PlayWav(*sound, data, repeat, why);
      break;
    case SoundFormat::kMidi:
      started = PlayMidi(*sound, data, repeat, why);
      break;
    case SoundFormat::kUnknown:
      *why = "the sound is neither WAV nor MIDI data";
      break;
  }
  // A failed Sound is discarded with any handle already set back to null.
  if (!started) return false;
  sounds_[key] = std::move(sound);
  return true;
}

bool WinmmSoundPlayer::PlayWav(Sound& s, std::span<const uint8_t> data, bool repeat,
                               std::string* why) {
  std::vector<uint8_t> bounded;
  if (const std::string fault = BoundWav(data, &bounded); !fault.empty()) {
    *why = "the WAV data cannot be played: " + fault;
    return false;
  }
  WavParts parts;
  if (!SplitWav(bounded, &parts, why)) return false;
  s.format = std::move(parts.format);
  WAVEFORMATEX format;
  // Copied to a local so its fields are read without relying on the vector's alignment.
  std::memcpy(&format, s.format.data(), sizeof format);
  // Whole blocks only: the system refuses a buffer that ends inside one.
  const size_t block = std::max<size_t>(format.nBlockAlign, 1);
  const size_t length = parts.samples.size() / block * block;
  if (length == 0) {
    *why = "the WAV data has no samples";
    return false;
  }
  s.samples.assign(parts.samples.begin(), parts.samples.begin() + length);
  if (repeat) {
    while (s.samples.size() < kMinLoopBytes && s.samples.size() + length <= kMaxLoopBytes)
      s.samples.insert(s.samples.end(), s.samples.begin(), s.samples.begin() + length);
  }
  if (api_.waveOutGetNumDevs() == 0) {
    *why = "no audio device";
    return false;
  }
  const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(s.format.data());
  // CALLBACK_NULL: no notifications; Playing reads WHDR_DONE instead.
  if (MMRESULT r = api_.waveOutOpen(&s.wave, WAVE_MAPPER, wfx, 0, 0, CALLBACK_NULL);
      r != MMSYSERR_NOERROR) {
    s.wave = nullptr;
    *why = Failed("the audio device cannot play this WAV format", r);
    return false;
  }
  WAVEHDR& h = s.wave_header;
  h.lpData = reinterpret_cast<LPSTR>(s.samples.data());
  h.dwBufferLength = DWORD(s.samples.size());
  if (repeat) {
    // The one buffer both begins and ends the loop, and INFINITE replays it until waveOutReset.
    h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    h.dwLoops = INFINITE;
  }
  MMRESULT r = api_.waveOutPrepareHeader(s.wave, &h, sizeof h);
  if (r == MMSYSERR_NOERROR) r = api_.waveOutWrite(s.wave, &h, sizeof h);
  if (r != MMSYSERR_NOERROR) {
    *why = Failed("the WAV sound cannot be played", r);
    // Unprepared even when preparing failed, before the device is closed.
    api_.waveOutUnprepareHeader(s.wave, &h, sizeof h);
    api_.waveOutClose(s.wave);
    s.wave = nullptr;
    return false;
  }
  return true;
}

bool WinmmSoundPlayer::PlayMidi(Sound& s, std::span<const uint8_t> data, bool repeat,
                                std::string* why) {
  const MidiCheck check = CheckMidi(data);
  if (!check.fault.empty()) {
    *why = "the MIDI data is malformed: " + check.fault;
    return false;
  }
  // A piece that takes no time sounds the same played once; repeated, it would be queued again
  // without pause.
  s.repeat = repeat && check.lasts;
  const MidiStream piece = StreamOfMidi(data);
  s.buffers.emplace_back();
  for (const MidiStreamEvent& e : piece.events) {
    // A new buffer starts when the next three words would pass the cap: at 15,000 words, the next
    // event opens a second buffer.
    if (s.buffers.back().size() + 3 > kWordsPerBuffer) s.buffers.emplace_back();
    // Tempo keeps its microseconds per quarter note in the low 24 bits; any other event becomes a
    // no-op, so its delta still advances time.
    const DWORD event = e.kind == MidiStreamEvent::kShortMessage ? MEVT_F_SHORT | e.value
                        : e.kind == MidiStreamEvent::kTempo
                            ? MEVT_F_SHORT | (DWORD(MEVT_TEMPO) << 24) | (e.value & 0xFFFFFF)
                            : MEVT_F_SHORT | (DWORD(MEVT_NOP) << 24);
    // One MIDIEVENT: delta ticks, stream id 0, event.
    s.buffers.back().insert(s.buffers.back().end(), {DWORD(e.delta), 0, event});
  }
  // The sequencer plays one piece: the sound that had it has ended.
  for (auto& [key, other] : sounds_) {
    if (other->stream) {
      // The loop ends right after, since Stop erased the entry it was on.
      Stop(key);
      break;
    }
  }
  if (!midi_failure_.empty()) {
    *why = midi_failure_;
    return false;
  }
  UINT device = MIDI_MAPPER;
  // Window notifications arrive only through the message loop of the thread that created the
  // window.
  if (MMRESULT r = api_.midiStreamOpen(&s.stream, &device, 1, DWORD_PTR(CallbackWindow()), 0,
                                       CALLBACK_WINDOW);
      r != MMSYSERR_NOERROR) {
    s.stream = nullptr;
    *why = midi_failure_ = Failed("no MIDI output device", r);
    return false;
  }
  // Set before any buffer is queued, so deltas are read in the file's own ticks per quarter note.
  MIDIPROPTIMEDIV division{sizeof division, piece.ticks_per_beat};
  api_.midiStreamProperty(s.stream, reinterpret_cast<LPBYTE>(&division),
                          MIDIPROP_SET | MIDIPROP_TIMEDIV);
  s.midi_headers.resize(s.buffers.size());
  MMRESULT r = MMSYSERR_NOERROR;
  for (size_t i = 0; i < s.buffers.size() && r == MMSYSERR_NOERROR; ++i) {
    MIDIHDR& h = s.midi_headers[i];
    h = {};
    h.lpData = reinterpret_cast<LPSTR>(s.buffers[i].data());
    // dwBytesRecorded equals the length, so the whole buffer is played: 15,000 words make 60,000
    // bytes.
    h.dwBufferLength = h.dwBytesRecorded = DWORD(s.buffers[i].size() * sizeof(DWORD));
    r = api_.midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(s.stream), &h, sizeof h);
    if (r == MMSYSERR_NOERROR) r = api_.midiStreamOut(s.stream, &h, sizeof h);
  }
  // A stream opens paused; nothing sounds until it is restarted.
  if (r == MMSYSERR_NOERROR) r = api_.midiStreamRestart(s.stream);
  if (r != MMSYSERR_NOERROR) {
    *why = Failed("the MIDI sound cannot be played", r);
    // Reset returns the queued buffers so that they can be unprepared.
    api_.midiOutReset(reinterpret_cast<HMIDIOUT>(s.stream));
    for (MIDIHDR& h : s.midi_headers)
      api_.midiOutUnprepareHeader(reinterpret_cast<HMIDIOUT>(s.stream), &h, sizeof h);
    api_.midiStreamClose(s.stream);
    s.stream = nullptr;
    return false;
  }
  return true;
}

HWND WinmmSoundPlayer::CallbackWindow() {
  if (window_) return window_;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CallbackProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LanshajiGiftsSound";
  RegisterClassExW(&wc);  // fails harmlessly when a player before this one registered it
  // A message-only window: never shown, found by no enumeration of windows.
  window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
  // Lets CallbackProc find this player; if no window could be made, null is returned.
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
  return window_;
}

void WinmmSoundPlayer::OnMidiDone(HMIDISTRM stream, MIDIHDR* header) {
  // A stream already stopped (its buffers are returned as it is reset) is no longer ours.
  for (auto& [key, s] : sounds_) {
    // Buffers play in order, so only the last one's return means the piece has ended; the headers
    // are still prepared and are queued again as they are.
    if (s->stream != stream || !s->repeat || header != &s->midi_headers.back()) continue;
    for (MIDIHDR& h : s->midi_headers) api_.midiStreamOut(s->stream, &h, sizeof h);
    return;
  }
}

void WinmmSoundPlayer::Stop(uint64_t key) {
  auto it = sounds_.find(key);
  if (it == sounds_.end()) return;
  Sound& s = *it->second;
  if (s.wave) {
    api_.waveOutReset(s.wave);  // returns the buffer: it can be unprepared
    api_.waveOutUnprepareHeader(s.wave, &s.wave_header, sizeof s.wave_header);
    api_.waveOutClose(s.wave);
  }
  if (s.stream) {
    // Cleared before the reset so that the buffers it returns cannot queue the piece again.
    s.repeat = false;
    api_.midiOutReset(reinterpret_cast<HMIDIOUT>(s.stream));  // notes off, buffers returned
    for (MIDIHDR& h : s.midi_headers)
      api_.midiOutUnprepareHeader(reinterpret_cast<HMIDIOUT>(s.stream), &h, sizeof h);
    api_.midiStreamClose(s.stream);
  }
  // The buffers and headers are freed only after the system has given them back.
  sounds_.erase(it);
}

bool WinmmSoundPlayer::Playing(uint64_t key) const {
  auto it = sounds_.find(key);
  if (it == sounds_.end()) return false;
  const Sound& s = *it->second;
  // A looping buffer is not marked done until it is reset.
  if (s.wave) return !(s.wave_header.dwFlags & WHDR_DONE);
  // A repeated piece counts as playing until stopped; otherwise it plays until its last buffer is
  // done.
  if (s.stream) return s.repeat || !(s.midi_headers.back().dwFlags & MHDR_DONE);
  return false;
}

}  // namespace platform
