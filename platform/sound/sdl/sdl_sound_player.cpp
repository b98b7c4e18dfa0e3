/*
 * Plays WAV and MIDI data through SDL_mixer, whose functions are looked up at run time. Open
 * resolves them, starts SDL audio, picks a sound font and opens the device. Play checks each
 * sound's data first, keeps it in a Sound under the caller's key, and starts it on a free mixer
 * channel (WAV, decoded whole) or on the single music player (MIDI). Starting a sound under a key
 * already in use, or a second piece of music, stops what held it. Stop frees the mixer objects,
 * which halts them, and the destructor stops every sound before it closes the device.
 */
#include "platform/sound/sdl/sdl_sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/sound/midi_check.h"
#include "platform/sound/wav_check.h"
#include "platform/system/system.h"

namespace platform {

// The entry points of SDL and SDL_mixer, looked up by name. The libraries stay loaded until the
// process ends: SDL's audio thread may still be winding down when the player is destroyed.
struct SdlSoundPlayer::Library {
  std::optional<os::Library> library;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_RWFromConstMem) RWFromConstMem;
  decltype(&Mix_Init) Init;
  decltype(&Mix_SetSoundFonts) SetSoundFonts;
  decltype(&Mix_OpenAudio) OpenAudio;
  decltype(&Mix_CloseAudio) CloseAudio;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
  decltype(&Mix_FreeChunk) FreeChunk;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
  decltype(&Mix_Playing) ChannelPlaying;
  decltype(&Mix_GetChunk) GetChunk;
  decltype(&Mix_LoadMUS_RW) LoadMUS_RW;
  decltype(&Mix_FreeMusic) FreeMusic;
  decltype(&Mix_PlayMusic) PlayMusic;
  decltype(&Mix_PlayingMusic) MusicPlaying;

  // On failure `why` says which step failed; SDL's own functions are looked up through the same
  // handle as the mixer's.
  bool Load(std::string* why) {
    std::string error;
    library = os::Library::Open("libSDL2_mixer-2.0.so.0", &error);
    if (!library) {
      *why = "SDL_mixer is not installed (Debian package libsdl2-mixer-2.0-0): " + error;
      return false;
    }
    library->Keep();
    bool all = true;
    // Casts to the member's own pointer type, so one lambda serves every signature; every name is
    // looked up, even after one is missing.
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library->Symbol(name));
      all = all && fn;
    };
    find(InitSubSystem, "SDL_InitSubSystem");
    find(QuitSubSystem, "SDL_QuitSubSystem");
    find(GetError, "SDL_GetError");
    find(RWFromConstMem, "SDL_RWFromConstMem");
    find(Init, "Mix_Init");
    find(SetSoundFonts, "Mix_SetSoundFonts");
    find(OpenAudio, "Mix_OpenAudio");
    find(CloseAudio, "Mix_CloseAudio");
    find(LoadWAV_RW, "Mix_LoadWAV_RW");
    find(FreeChunk, "Mix_FreeChunk");
    find(PlayChannelTimed, "Mix_PlayChannelTimed");
    find(ChannelPlaying, "Mix_Playing");
    find(GetChunk, "Mix_GetChunk");
    find(LoadMUS_RW, "Mix_LoadMUS_RW");
    find(FreeMusic, "Mix_FreeMusic");
    find(PlayMusic, "Mix_PlayMusic");
    find(MusicPlaying, "Mix_PlayingMusic");
    if (!all) *why = "the installed SDL_mixer lacks functions this program uses";
    return all;
  }
};

// Only one of `chunk` (WAV) and `music` (MIDI) is set; `channel` stays -1 for music.
struct SdlSoundPlayer::Sound {
  std::vector<uint8_t> data;  // music streams from it while it plays
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  int channel = -1;
};

// Returns null with `why` set; once audio has started, a failure to open the device shuts it down
// again.
std::unique_ptr<SdlSoundPlayer> SdlSoundPlayer::Open(std::string* why) {
  auto lib = std::make_unique<Library>();
  if (!lib->Load(why)) return nullptr;
  if (lib->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = std::string("no audio device: ") + lib->GetError();
    return nullptr;
  }
  // MIDI is synthesised with the system's General MIDI sound font, unless SDL_SOUNDFONTS names
  // another.
  static const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                            "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                            "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  // A sound font named by the environment wins; otherwise the first readable path in the list is
  // used, and if none is readable, none is set.
  if (!std::getenv("SDL_SOUNDFONTS")) {
    for (const char* path : kSoundFonts) {
      if (access(path, R_OK) == 0) {
        lib->SetSoundFonts(path);
        break;
      }
    }
  }
  lib->Init(MIX_INIT_MID);
  // 44.1 kHz, signed 16-bit samples in native byte order, stereo, with a 1024-sample buffer.
  if (lib->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    *why = std::string("the audio device cannot be opened: ") + lib->GetError();
    lib->QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<SdlSoundPlayer>(new SdlSoundPlayer(std::move(lib)));
}

SdlSoundPlayer::SdlSoundPlayer(std::unique_ptr<Library> lib) : lib_(std::move(lib)) {}

SdlSoundPlayer::~SdlSoundPlayer() {
  while (!sounds_.empty()) Stop(sounds_.begin()->first);
  lib_->CloseAudio();
  lib_->QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundPlayer::Play(uint64_t key, std::span<const uint8_t> data, bool repeat,
                          std::string* why) {
  // The old sound under `key` is gone even if the new one then fails.
  Stop(key);
  const SoundFormat format = SoundFormatOf(data);
  if (format == SoundFormat::kUnknown) {
    *why = "the sound is neither WAV nor MIDI data";
    return false;
  }
  // The data is checked before the decoders see it, and kept: music streams from it.
  auto sound = std::make_unique<Sound>();
  // For Mix_PlayMusic -1 repeats forever and 1 plays once.
  int midi_loops = repeat ? -1 : 1;
  if (format == SoundFormat::kWav) {
    const std::string fault = BoundWav(data, &sound->data);
    if (!fault.empty()) {
      *why = "the WAV data cannot be played: " + fault;
      return false;
    }
  } else {
    const MidiCheck check = CheckMidi(data);
    if (!check.fault.empty()) {
      *why = "the MIDI data is malformed: " + check.fault;
      return false;
    }
    // A piece that takes no time sounds the same played once; repeated, the sequencer would
    // restart it without end.
    if (!check.lasts) midi_loops = 1;
    sound->data.assign(data.begin(), data.end());
  }
  // The reader points into the Sound's own vector, whose buffer stays put when the Sound is moved
  // into the map.
  SDL_RWops* rw = lib_->RWFromConstMem(sound->data.data(), int(sound->data.size()));
  if (!rw) {
    *why = lib_->GetError();
    return false;
  }
  bool started = false;
  if (format == SoundFormat::kWav) {
    // Decoded whole into the device's format: the data is not needed afterwards.
    sound->chunk = lib_->LoadWAV_RW(rw, 1);
    if (sound->chunk) {
      // Channel -1 takes any free channel and time -1 sets no limit; loops -1 repeats and 0 plays
      // once. With no free channel the result is -1 and the sound counts as not started.
      sound->channel = lib_->PlayChannelTimed(-1, sound->chunk, repeat ? -1 : 0, -1);
      started = sound->channel >= 0;
      sound->data = {};
    }
  } else {
    sound->music = lib_->LoadMUS_RW(rw, 1);
    if (sound->music) {
      // The sequencer plays one piece: the sound that had it has ended.
      for (auto& [k, s] : sounds_) {
        if (s->music) {
          Stop(k);
          break;
        }
      }
      started = lib_->PlayMusic(sound->music, midi_loops) == 0;
    }
  }
  if (!started) {
    *why = std::string("the sound cannot be played: ") + lib_->GetError();
    if (sound->chunk) lib_->FreeChunk(sound->chunk);
    if (sound->music) lib_->FreeMusic(sound->music);
    return false;
  }
  // A sound is stored only once it has started.
  sounds_[key] = std::move(sound);
  return true;
}

void SdlSoundPlayer::Stop(uint64_t key) {
  auto it = sounds_.find(key);
  if (it == sounds_.end()) return;
  // Freeing halts whatever still plays it.
  if (it->second->chunk) lib_->FreeChunk(it->second->chunk);
  if (it->second->music) lib_->FreeMusic(it->second->music);
  sounds_.erase(it);
}

bool SdlSoundPlayer::Playing(uint64_t key) const {
  auto it = sounds_.find(key);
  if (it == sounds_.end()) return false;
  const Sound& s = *it->second;
  // The channel may since have been given to another chunk, so the chunk on it must still be this
  // one.
  if (s.chunk) return lib_->ChannelPlaying(s.channel) && lib_->GetChunk(s.channel) == s.chunk;
  // The music player can hold only this sound's piece, since Play stops any other music before
  // starting new music.
  return s.music && lib_->MusicPlaying();
}

}  // namespace platform
