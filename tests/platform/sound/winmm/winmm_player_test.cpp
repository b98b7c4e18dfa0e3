// What the Windows player hands winmm's MIDI stream API, seen through entry points that record it
// (Wine has no MIDI device here to play into): the piece event by event with its time division,
// a repeated piece queued again when its last buffer is done, nothing after it is stopped.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/winmm/winmm_sound_player.h"
#include "tests/support/sound_files.h"

namespace {

using test::Bytes;

// What the recording entry points saw.
struct Seen {
  std::vector<std::vector<DWORD>> queued;  // each buffer handed to midiStreamOut, as words
  std::vector<MIDIHDR*> queued_headers;
  DWORD division = 0;
  HWND callback = nullptr;
  int restarted = 0, reset = 0, closed = 0, open = 0;
  bool no_device = false;  // midiStreamOpen fails, as where there is no MIDI device
};
Seen g_seen;
const auto kStream = reinterpret_cast<HMIDISTRM>(0x5157);

platform::WinmmApi RecordingApi() {
  platform::WinmmApi api;
  api.midiStreamOpen = [](LPHMIDISTRM stream, LPUINT, DWORD, DWORD_PTR callback, DWORD_PTR,
                          DWORD) -> MMRESULT {
    ++g_seen.open;
    if (g_seen.no_device) return MIDIERR_NODEVICE;
    *stream = kStream;
    g_seen.callback = reinterpret_cast<HWND>(callback);
    return MMSYSERR_NOERROR;
  };
  api.midiStreamProperty = [](HMIDISTRM, LPBYTE data, DWORD) -> MMRESULT {
    g_seen.division = reinterpret_cast<MIDIPROPTIMEDIV*>(data)->dwTimeDiv;
    return MMSYSERR_NOERROR;
  };
  api.midiOutPrepareHeader = [](HMIDIOUT, LPMIDIHDR, UINT) -> MMRESULT { return 0; };
  api.midiStreamOut = [](HMIDISTRM, LPMIDIHDR h, UINT) -> MMRESULT {
    const auto* words = reinterpret_cast<const DWORD*>(h->lpData);
    g_seen.queued.emplace_back(words, words + h->dwBytesRecorded / sizeof(DWORD));
    g_seen.queued_headers.push_back(h);
    h->dwFlags &= ~DWORD(MHDR_DONE);
    return MMSYSERR_NOERROR;
  };
  api.midiStreamRestart = [](HMIDISTRM) -> MMRESULT { return ++g_seen.restarted, 0; };
  api.midiOutReset = [](HMIDIOUT) -> MMRESULT { return ++g_seen.reset, 0; };
  api.midiOutUnprepareHeader = [](HMIDIOUT, LPMIDIHDR, UINT) -> MMRESULT { return 0; };
  api.midiStreamClose = [](HMIDISTRM) -> MMRESULT { return ++g_seen.closed, 0; };
  return api;
}

// A note held for 384 ticks at 96 per beat, a tempo of 0.6 s per beat set at its start.
Bytes HeldNote() {
  return test::Smf({{0,   0xFF, 0x51, 3,    0x09, 0x27, 0xC0, 0,    0x90, 60,
                     100, 0x83, 0x00, 0x80, 60,   0,    0,    0xFF, 0x2F, 0}},
                   0, 96);
}

class WinmmPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_seen = {}; }
};

TEST_F(WinmmPlayerTest, ThePieceIsHandedOverEventByEventAtItsTimeDivision) {
  platform::WinmmSoundPlayer player(RecordingApi());
  std::string why;
  ASSERT_TRUE(player.Play(7, HeldNote(), false, &why)) << why;
  EXPECT_EQ(g_seen.division, 96u);
  EXPECT_NE(g_seen.callback, nullptr) << "the notifications come to a window of the player's";
  EXPECT_EQ(g_seen.restarted, 1) << "the stream is started";
  // (delta, stream, event): the tempo, note on, note off 384 ticks later, the end.
  const std::vector<std::vector<DWORD>> want = {{0, 0, DWORD(MEVT_TEMPO) << 24 | 0x0927C0,  //
                                                 0, 0, 0x00643C90,                          //
                                                 384, 0, 0x00003C80,                        //
                                                 0, 0, DWORD(MEVT_NOP) << 24}};
  EXPECT_EQ(g_seen.queued, want);
  EXPECT_TRUE(player.Playing(7));
  g_seen.queued_headers.back()->dwFlags |= MHDR_DONE;  // the system has played it
  EXPECT_FALSE(player.Playing(7)) << "played once, it is over when its buffer is done";
}

TEST_F(WinmmPlayerTest, ARepeatedPieceIsQueuedAgainUntilItIsStopped) {
  platform::WinmmSoundPlayer player(RecordingApi());
  std::string why;
  ASSERT_TRUE(player.Play(7, HeldNote(), true, &why)) << why;
  ASSERT_EQ(g_seen.queued.size(), 1u);
  MIDIHDR* last = g_seen.queued_headers.back();
  player.OnMidiDone(kStream, last);
  ASSERT_EQ(g_seen.queued.size(), 2u) << "queued again when its last buffer is done";
  EXPECT_EQ(g_seen.queued[1], g_seen.queued[0]);
  EXPECT_TRUE(player.Playing(7));
  player.Stop(7);
  EXPECT_EQ(g_seen.reset, 1) << "notes off, buffers back";
  EXPECT_EQ(g_seen.closed, 1);
  player.OnMidiDone(kStream, last);  // a notification that was on its way
  EXPECT_EQ(g_seen.queued.size(), 2u) << "nothing is queued for a stopped piece";
  EXPECT_FALSE(player.Playing(7));
}

TEST_F(WinmmPlayerTest, OneSequencerAPieceThatTakesNoTimeOnceAndBadDataNever) {
  platform::WinmmSoundPlayer player(RecordingApi());
  std::string why;
  ASSERT_TRUE(player.Play(1, HeldNote(), true, &why));
  ASSERT_TRUE(player.Play(2, HeldNote(), true, &why));
  EXPECT_EQ(g_seen.closed, 1) << "the second piece took the sequencer from the first";
  EXPECT_FALSE(player.Playing(1));
  // Struck and released at once: repeated, it would be queued again without pause.
  const Bytes instant = test::Smf({{0, 0x90, 60, 100, 0, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}}, 0, 96);
  ASSERT_TRUE(player.Play(3, instant, true, &why));
  const size_t queued = g_seen.queued.size();
  player.OnMidiDone(kStream, g_seen.queued_headers.back());
  EXPECT_EQ(g_seen.queued.size(), queued) << "played once";
  EXPECT_FALSE(player.Play(4, test::Smf({{0x2A, 0x00, 0x90, 60, 100}}), true, &why));
  EXPECT_NE(why.find("malformed"), std::string::npos) << why;
  EXPECT_EQ(g_seen.open, 3) << "bad data never reaches the system";
}

// Wine's winmm crashes opening the MIDI mapper again after it failed once; no device now means
// none later either.
TEST_F(WinmmPlayerTest, WithoutAMidiDeviceTheMapperIsTriedOnce) {
  g_seen.no_device = true;
  platform::WinmmSoundPlayer player(RecordingApi());
  std::string first, second;
  EXPECT_FALSE(player.Play(1, HeldNote(), true, &first));
  EXPECT_FALSE(player.Play(2, HeldNote(), true, &second));
  EXPECT_EQ(g_seen.open, 1);
  EXPECT_NE(first.find("no MIDI output device"), std::string::npos) << first;
  EXPECT_EQ(second, first);
}

}  // namespace
