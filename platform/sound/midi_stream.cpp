/*
 * Turns a standard MIDI file into one time-ordered event list. TrackEvents walks one track body,
 * records its channel messages and three-byte tempo events at their absolute ticks, and returns
 * the latest tick of any event it read in full. StreamOfMidi merges each track's list into the
 * running total, then rewrites absolute ticks as deltas and appends a closing no-operation at the
 * latest end. A byte that does not parse ends its track quietly, keeping the events before it.
 */
#include "platform/sound/midi_stream.h"

#include <algorithm>

namespace platform {
namespace {

uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The absolute tick lets the tracks be merged before any delta is known.
struct Timed {
  uint64_t tick;
  MidiStreamEvent event;  // delta not yet set
};

// The events a stream carries from one track, at their times, and the time of its end.
class TrackEvents {
 public:
  explicit TrackEvents(std::span<const uint8_t> body) : body_(body) {}

  // Appends this track's events to `out` in time order and returns the tick of its last event read
  // in full, or 0 if there is none; a malformed or cut-short event ends the track just as end of
  // track does.
  uint64_t Read(std::vector<Timed>* out) {
    uint64_t tick = 0, end = 0;
    uint8_t running = 0;
    while (pos_ < body_.size()) {
      uint32_t delta = 0;
      // A delta time with nothing after it ends the track without counting its time.
      if (!VarLen(&delta) || pos_ >= body_.size()) break;
      tick += delta;
      uint8_t status = body_[pos_];
      if (status < 0x80) {
        if (!running) break;
        status = running;
      } else {
        ++pos_;
      }
      if (status == 0xF0 || status == 0xF7) {
        running = 0;
        uint32_t length = 0;
        if (!VarLen(&length) || !Skip(length)) break;
        // Skipped from the stream, but its time still counts toward the piece's end.
        end = std::max(end, tick);
      } else if (status == 0xFF) {
        running = 0;
        if (pos_ >= body_.size()) break;
        const uint8_t type = body_[pos_++];
        uint32_t length = 0;
        if (!VarLen(&length) || !Skip(length)) break;
        end = std::max(end, tick);
        // The value is the three bytes just skipped, big-endian: 07 A1 20 gives 500000
        // microseconds per beat.
        if (type == 0x51 && length == 3)
          out->push_back({tick, {0, MidiStreamEvent::kTempo, Be(&body_[pos_ - 3], 3)}});
        if (type == 0x2F) break;  // end of track
      } else if (status >= 0x80 && status < 0xF0) {
        running = status;
        // Program change (0xC_) and channel pressure (0xD_) carry one data byte; every other
        // channel message carries two.
        const int n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (body_.size() - pos_ < size_t(n)) break;
        uint32_t message = status;
        // Status in the lowest byte, data above it with bit 7 cleared: note-on 0x90 with 0x3C and
        // 0x64 packs to 0x00643C90.
        for (int i = 0; i < n; ++i) message |= uint32_t(body_[pos_ + i] & 0x7F) << (8 * (i + 1));
        pos_ += size_t(n);
        out->push_back({tick, {0, MidiStreamEvent::kShortMessage, message}});
        end = std::max(end, tick);
      } else {
        break;
      }
    }
    return end;
  }

 private:
  // Seven bits per byte, most significant first; false when the data ends or a fifth byte would be
  // needed.
  bool VarLen(uint32_t* value) {
    *value = 0;
    for (int i = 0; i < 4 && pos_ < body_.size(); ++i) {
      const uint8_t c = body_[pos_++];
      *value = (*value << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  }
  bool Skip(uint32_t n) {
    if (n > body_.size() - pos_) return false;
    pos_ += n;
    return true;
  }

  std::span<const uint8_t> body_;
  size_t pos_ = 0;
};

}  // namespace

// The header is read without checks, and the top bit of the division is dropped. Chunk types are
// not compared, and reading stops at the first chunk whose header or body does not fit in the
// data.
MidiStream StreamOfMidi(std::span<const uint8_t> data) {
  MidiStream stream;
  if (data.size() < 14) return stream;
  const uint32_t tracks = Be(&data[10], 2);
  stream.ticks_per_beat = Be(&data[12], 2) & 0x7FFF;
  std::vector<Timed> all;
  uint64_t end = 0;
  size_t pos = 14;
  for (uint32_t t = 0; t < tracks && data.size() - pos >= 8; ++t) {
    const uint32_t length = Be(&data[pos + 4], 4);
    pos += 8;
    if (length > data.size() - pos) break;
    std::vector<Timed> events;
    end = std::max(end, TrackEvents(data.subspan(pos, length)).Read(&events));
    // Each track is in time order already: merging keeps ties in the order of the tracks.
    std::vector<Timed> merged;
    merged.reserve(all.size() + events.size());
    std::merge(all.begin(), all.end(), events.begin(), events.end(), std::back_inserter(merged),
               [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    all = std::move(merged);
    pos += length;
  }
  uint64_t last = 0;
  stream.events.reserve(all.size() + 1);
  for (const Timed& t : all) {
    MidiStreamEvent e = t.event;
    // Events at ticks 0, 96 and 96 get deltas 0, 96 and 0.
    e.delta = uint32_t(t.tick - last);
    last = t.tick;
    stream.events.push_back(e);
  }
  // `end` is at least `last`, since every event taken also raised `end`: a last note at 480 and
  // end of track at 960 give the no-operation a delta of 480.
  stream.events.push_back({uint32_t(end - last), MidiStreamEvent::kNop, 0});
  return stream;
}

}  // namespace platform
