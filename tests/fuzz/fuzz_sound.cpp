// Any bytes as a window's background sound: the player starts it or refuses it, reports whether it
// plays, and stops it, never crashing or hanging. On Linux the device is SDL's dummy driver: no
// sound card is needed; on Windows the system's player (under Wine, ALSA's null device). A piece
// of music is parsed by the synthesiser in the audio thread, so each one that starts is given time
// for the device to ask for sound twice before it is stopped.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include "platform/sound/winmm/winmm_sound_player.h"
#else
#include "platform/sound/sdl/sdl_sound_player.h"
#endif

namespace {
platform::SoundPlayer* g_player = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string why;
#ifdef _WIN32
  g_player = platform::WinmmSoundPlayer::Open(&why).release();  // lives as long as the process
#else
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  g_player = platform::SdlSoundPlayer::Open(&why).release();
#endif
  if (!g_player) __builtin_trap();  // the fuzzer would test nothing
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const bool started = g_player->Play(1, std::span(data, size), size % 2 == 0, &why);
  if (started && platform::SoundFormatOf(std::span(data, size)) == platform::SoundFormat::kUnknown)
    __builtin_trap();                             // only WAV and MIDI data are played
  if (!started && why.empty()) __builtin_trap();  // a refusal says why
  if (started && platform::SoundFormatOf(std::span(data, size)) == platform::SoundFormat::kMidi)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // 23 ms a device buffer
  (void)g_player->Playing(1);
  g_player->Stop(1);
  if (g_player->Playing(1)) __builtin_trap();
  return 0;
}
