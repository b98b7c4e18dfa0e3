#include "platform/sound/midi_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// The sequencer holds at most this many tracks; a file with more fails to load.
constexpr unsigned kMaxTracks = 128;
// Ticks are counted in a signed 32-bit number by the sequencer.
constexpr uint64_t kMaxTicks = 0x7FFFFFFF;

std::string Hex(unsigned byte) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", byte & 0xFF);
  return s;
}

uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Reads the events of one track chunk's body. Meta and system-exclusive events cancel running
// status, as the file format says; data bytes must be below 0x80.
class TrackReader {
 public:
  TrackReader(std::span<const uint8_t> body, int number) : body_(body), number_(number) {}

  // The fault, or empty; `last_kept_tick` is the time of the last event the sequencer keeps
  // (channel messages, non-empty system exclusive, text, lyric, tempo, end of track).
  std::string Read(uint64_t* last_kept_tick) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (pos_ < body_.size()) {
      event_start_ = pos_;
      uint32_t delta = 0;
      if (!VarLen(&delta)) return Where("a delta time");
      tick += delta;
      if (tick > kMaxTicks) return Where("the piece is too long");
      if (pos_ >= body_.size()) return Where("a delta time and no event");
      uint8_t status = body_[pos_];
      if (status < 0x80) {
        if (!running) return Where("a data byte " + Hex(status) + " where an event should start");
        status = running;
      } else {
        ++pos_;
      }
      bool kept = false;
      if (status == 0xF0) {
        running = 0;
        uint32_t length = 0;
        if (!VarLen(&length) || !Skip(length)) return Where("a system-exclusive event");
        kept = length > 0;
      } else if (status == 0xFF) {
        running = 0;
        std::string fault;
        bool end = false;
        if (!Meta(&kept, &end, &fault)) return Where(fault);
        if (kept) *last_kept_tick = std::max(*last_kept_tick, tick);
        if (end) return {};  // the rest of the chunk is not read
        continue;
      } else if (status >= 0x80 && status < 0xF0) {
        running = status;
        const int data_bytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        for (int i = 0; i < data_bytes; ++i) {
          if (pos_ >= body_.size()) return Where("a channel message cut short");
          if (body_[pos_] >= 0x80)
            return Where("a channel message with data byte " + Hex(body_[pos_]));
          ++pos_;
        }
        kept = true;
      } else {
        return Where("status " + Hex(status) + ", which cannot start an event in a file");
      }
      if (kept) *last_kept_tick = std::max(*last_kept_tick, tick);
    }
    return {};
  }

 private:
  bool VarLen(uint32_t* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= body_.size()) return false;
      const uint8_t c = body_[pos_++];
      *value = (*value << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;  // longer than four bytes
  }

  bool Skip(uint32_t n) {
    if (n > body_.size() - pos_) return false;
    pos_ += n;
    return true;
  }

  // One meta event after its 0xFF. The lengths checked are those the sequencer insists on.
  bool Meta(bool* kept, bool* end, std::string* fault) {
    if (pos_ >= body_.size()) return *fault = "a meta event cut short", false;
    const uint8_t type = body_[pos_++];
    uint32_t length = 0;
    if (!VarLen(&length) || !Skip(length))
      return *fault = "meta event " + Hex(type) + " cut short", false;
    const uint8_t* bytes = body_.data() + (pos_ - length);
    auto exactly = [&](uint32_t n) {
      if (length == n) return true;
      *fault = "meta event " + Hex(type) + " of length " + std::to_string(length) + ", not " +
               std::to_string(n);
      return false;
    };
    switch (type) {
      case 0x01:  // text
      case 0x05:  // lyric
        *kept = true;
        return true;
      case 0x2F:  // end of track
        *kept = *end = true;
        return exactly(0);
      case 0x51:  // tempo, microseconds per beat
        *kept = true;
        if (!exactly(3)) return false;
        if (Be(bytes, 3) == 0) return *fault = "a tempo of zero", false;
        return true;
      case 0x54:  // SMPTE offset
        return exactly(5);
      case 0x58:  // time signature
        return exactly(4);
      case 0x59:  // key signature
        return exactly(2);
      default:
        return true;
    }
  }

  std::string Where(const std::string& what) const {
    return "track " + std::to_string(number_) + ", the event at byte " +
           std::to_string(event_start_) + ": " + what;
  }

  std::span<const uint8_t> body_;
  int number_;
  size_t pos_ = 0;
  size_t event_start_ = 0;  // counted from the track's first byte, after its chunk header
};

}  // namespace

MidiCheck CheckMidi(std::span<const uint8_t> data) {
  MidiCheck check;
  if (data.size() < 14 || std::memcmp(data.data(), "MThd", 4) != 0 || Be(&data[4], 4) != 6) {
    check.fault = "no MIDI header";
    return check;
  }
  const uint32_t format = Be(&data[8], 2), tracks = Be(&data[10], 2), division = Be(&data[12], 2);
  if (format > 1) {
    check.fault = "MIDI format " + std::to_string(format) + " (only 0 and 1 are played)";
  } else if (tracks == 0 || tracks > kMaxTracks) {
    check.fault =
        std::to_string(tracks) + " tracks (1 to " + std::to_string(kMaxTracks) + " are played)";
  } else if (division & 0x8000) {
    check.fault = "SMPTE time division (only ticks per beat are played)";
  } else if (division == 0) {
    check.fault = "a time division of zero ticks per beat";
  }
  if (!check.fault.empty()) return check;

  size_t pos = 14;
  uint64_t last_kept_tick = 0;
  // Every chunk up to the last track must be a track: the sequencer fails on any other.
  for (uint32_t t = 1; t <= tracks; ++t) {
    if (data.size() - pos < 8 || std::memcmp(&data[pos], "MTrk", 4) != 0) {
      check.fault = "track " + std::to_string(t) + " is missing";
      return check;
    }
    const uint32_t length = Be(&data[pos + 4], 4);
    pos += 8;
    if (length > data.size() - pos) {
      check.fault = "track " + std::to_string(t) + " runs past the end of the data";
      return check;
    }
    check.fault = TrackReader(data.subspan(pos, length), int(t)).Read(&last_kept_tick);
    if (!check.fault.empty()) return check;
    pos += length;
  }
  // What follows the last track is not read, by the sequencer either.
  check.lasts = last_kept_tick > 0;
  return check;
}

}  // namespace platform
