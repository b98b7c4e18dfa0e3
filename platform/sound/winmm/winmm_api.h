// The entry points of winmm.dll the player uses, looked up when the first sound is played, so that
// a program whose windows have no sound loads no audio library and starts no audio thread. A
// test may fill them with its own to see what the player hands the system.
#pragma once

#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/system/system.h"

namespace platform {

struct WinmmApi {
  decltype(&::waveOutGetNumDevs) waveOutGetNumDevs = nullptr;
  decltype(&::waveOutOpen) waveOutOpen = nullptr;
  decltype(&::waveOutPrepareHeader) waveOutPrepareHeader = nullptr;
  decltype(&::waveOutWrite) waveOutWrite = nullptr;
  decltype(&::waveOutReset) waveOutReset = nullptr;
  decltype(&::waveOutUnprepareHeader) waveOutUnprepareHeader = nullptr;
  decltype(&::waveOutClose) waveOutClose = nullptr;
  decltype(&::midiStreamOpen) midiStreamOpen = nullptr;
  decltype(&::midiStreamProperty) midiStreamProperty = nullptr;
  decltype(&::midiOutPrepareHeader) midiOutPrepareHeader = nullptr;
  decltype(&::midiStreamOut) midiStreamOut = nullptr;
  decltype(&::midiStreamRestart) midiStreamRestart = nullptr;
  decltype(&::midiOutReset) midiOutReset = nullptr;
  decltype(&::midiOutUnprepareHeader) midiOutUnprepareHeader = nullptr;
  decltype(&::midiStreamClose) midiStreamClose = nullptr;

  // winmm.dll from the system's directory; nothing (and why) when it or a function is missing.
  static std::optional<WinmmApi> Load(std::string* why);

 private:
  std::shared_ptr<os::Library> library_;
};

}  // namespace platform
