#include "platform/pad_router.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/midi_alsa.h"
#include "platform/midi_parser.h"

namespace kb {
namespace {

// What the router pressed, in order: "+70@100" (key 70 down at 100), "-70".
struct RecordingSink : KeySink {
  std::vector<std::string> log;
  void KeyDown(int key, uint32_t time) override {
    log.push_back("+" + std::to_string(key) + "@" + std::to_string(time));
  }
  void KeyUp(int key) override { log.push_back("-" + std::to_string(key)); }
};

constexpr char kGuid[] = "03000000aaaa0000bbbb000000000000";

PadDevice Drum(const char* guid = kGuid) {
  PadDevice d;
  d.guid = guid;
  d.name = "Test drum";
  return d;
}

InputBindings Keys() {
  InputBindings b;
  b.targetKeys = TargetKeys({68, 70, 74, 75, 67, 86, 77, 188});
  return b;
}

TEST(PadInputTextTest, ReadsBackWhatItWritesAndRefusesTheRest) {
  const PadInput good[] = {{PadInputKind::Button, 3, 0},    {PadInputKind::Hat, 0, 1},
                           {PadInputKind::Hat, 1, 8},       {PadInputKind::AxisPlus, 2, 0},
                           {PadInputKind::AxisMinus, 5, 0}, {PadInputKind::MidiNote, 38, 0}};
  for (const PadInput& in : good) {
    PadInput back;
    const std::string text = PadInputText(in);
    ASSERT_TRUE(ParsePadInput(text, back)) << text;
    EXPECT_EQ(back, in) << text;
  }
  for (const char* bad :
       {"", "button", "button x", "button -1", "button 256", "axis 2", "axis +", "axis 2*", "hat 0",
        "hat 0 sideways", "note 128", "key 4", "button 1 2"}) {
    PadInput out{PadInputKind::Button, 1, 0};
    EXPECT_FALSE(ParsePadInput(bad, out)) << bad;
    EXPECT_EQ(out.kind, PadInputKind::Unset) << bad;
  }
}

// A device without saved bindings plays by its default; buttons press and release their slot's
// key at the event's moment, and a second down without an up stays one press.
TEST(PadRouterTest, ButtonsOfAPlainDrumPressTheSlotsKeysAtTheirMoments) {
  RecordingSink sink;
  PadRouter router(sink);
  router.SetBindings(Keys());
  router.Attach(7, Drum());
  router.Button(7, 0, true, 100);  // L_KaP1 = D
  router.Button(7, 1, true, 101);  // L_DongP1 = F
  router.Button(7, 1, false, 140);
  router.Button(7, 0, false, 150);
  router.Button(7, 4, true, 200);  // Space
  router.Button(7, 4, true, 210);  // repeated down
  router.Button(7, 9, true, 220);  // unbound
  router.Button(3, 0, true, 230);  // no such device
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+68@100", "+70@101", "-70", "-68", "+32@200",
                                                "-32", "+32@210"}));
}

TEST(PadRouterTest, SavedBindingsFollowGuidAndOrdinalSoTwoIdenticalDrumsAreTwoPlayers) {
  RecordingSink sink;
  PadRouter router(sink);
  InputBindings b = Keys();
  b.devices.push_back({kGuid, 2, "second", {{{PadInputKind::Button, 0, 0}, 5}}});  // L_DongP2
  b.devices.push_back({kGuid, 1, "first", {{{PadInputKind::Button, 0, 0}, 1}}});   // L_DongP1
  router.SetBindings(b);
  EXPECT_EQ(router.Attach(1, Drum()).ordinal, 1);
  EXPECT_EQ(router.Attach(2, Drum()).ordinal, 2);
  router.Button(1, 0, true, 10);
  router.Button(2, 0, true, 11);
  // Drum 1 leaves holding its button (released for it) and comes back as number 1 again.
  PadDevice gone;
  EXPECT_TRUE(router.Detach(1, &gone));
  EXPECT_EQ(gone.ordinal, 1);
  EXPECT_FALSE(router.Detach(1));
  EXPECT_EQ(router.Attach(3, Drum()).ordinal, 1);
  router.Button(3, 0, true, 20);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+70@10", "+86@11", "-70", "+70@20"}));
  EXPECT_EQ(router.Devices().size(), 2u);
}

// Hat directions are inputs of their own; an axis presses once when it crosses the threshold
// and lets go only well below it, however much it wobbles in between.
TEST(PadRouterTest, HatsAndAxesPressOncePerCrossing) {
  RecordingSink sink;
  PadRouter router(sink);
  InputBindings b = Keys();
  b.devices.push_back({kGuid,
                       1,
                       "",
                       {{{PadInputKind::AxisPlus, 2, 0}, 2},
                        {{PadInputKind::AxisMinus, 2, 0}, 3},
                        {{PadInputKind::Hat, 0, 4}, kTargetDown}}});
  router.SetBindings(b);
  router.Attach(1, Drum());
  struct Step {
    int value;
    uint32_t time;
  } steps[] = {{-1000, 0}, {0, 1},    {16000, 2}, {16384, 3},  {30000, 4},  {12000, 5},
               {17000, 6}, {8000, 7}, {20000, 8}, {-20000, 9}, {-9000, 10}, {0, 11}};
  for (const Step& s : steps) router.Axis(1, 2, s.value, s.time);
  router.Hat(1, 0, 0x04 | 0x02, 20);  // down-right: only down is bound
  router.Hat(1, 0, 0x02, 21);
  router.Hat(1, 0, 0x04, 22);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+74@3", "-74", "+74@8", "-74", "+75@9", "-75",
                                                "+40@20", "-40", "+40@22"}));
}

TEST(PadRouterTest, MidiNotesTapTheirSlotAndSoftOnesAreNotHits) {
  RecordingSink sink;
  PadRouter router(sink);
  InputBindings b = Keys();
  b.midi = {{38, 1}, {36, 2}, {38, 2}};  // one note may feed two slots when the file says so
  b.midiVelocityThreshold = 20;
  router.SetBindings(b);
  router.MidiNoteOn(38, 100, 5);
  router.MidiNoteOn(36, 19, 6);  // below the threshold
  router.MidiNoteOn(36, 20, 7);
  router.MidiNoteOn(40, 127, 8);  // unbound
  router.MidiNoteOn(38, 0, 9);    // a note-off
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+70@5", "-70", "+74@5", "-74", "+74@7", "-74"}));
}

// While the assignment screen asks, presses are kept as they came and press no key; the
// oldest go when more come than are kept.
TEST(PadRouterTest, CaptureKeepsRawPressesInsteadOfKeys) {
  RecordingSink sink;
  PadRouter router(sink);
  router.SetBindings(Keys());
  router.Attach(1, Drum());
  router.Button(1, 0, true, 1);  // held when capture starts: its release still goes out
  router.SetCapture(true);
  router.Button(1, 0, false, 2);
  router.Axis(1, 3, -30000, 3);
  router.MidiNoteOn(50, 90, 4);
  RawPadPress p;
  ASSERT_TRUE(router.TakeRaw(p));
  EXPECT_EQ(p.device.guid, kGuid);
  EXPECT_EQ(p.input, (PadInput{PadInputKind::AxisMinus, 3, 0}));
  EXPECT_EQ(p.time, 3u);
  ASSERT_TRUE(router.TakeRaw(p));
  EXPECT_TRUE(p.device.guid.empty());
  EXPECT_EQ(p.input, (PadInput{PadInputKind::MidiNote, 50, 0}));
  EXPECT_FALSE(router.TakeRaw(p));
  for (int i = 0; i < 40; ++i) router.Button(1, 7, (i % 2) == 0, 100 + i);
  int kept = 0;
  uint32_t first = 0;
  while (router.TakeRaw(p)) first = kept++ == 0 ? p.time : first;
  EXPECT_EQ(kept, 20);  // the twenty downs, all within the ring
  EXPECT_EQ(first, 100u);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+68@1", "-68"}));
  router.SetCapture(false);
  router.Button(1, 0, true, 300);
  EXPECT_EQ(sink.log.back(), "+68@300");
}

TEST(PadDefaultsTest, GameControllersUseShouldersAndTriggersDrumsTheirFirstButtons) {
  PadDevice pad;
  pad.gameController = true;
  pad.leftShoulder = {PadInputKind::Button, 9, 0};
  pad.rightShoulder = {PadInputKind::Button, 10, 0};
  pad.leftTrigger = {PadInputKind::AxisPlus, 4, 0};
  pad.rightTrigger = {PadInputKind::AxisPlus, 5, 0};
  pad.buttonA = {PadInputKind::Button, 0, 0};
  const std::vector<PadBinding> second = DefaultPadBindings(pad, 1);
  ASSERT_EQ(second.size(), 5u);  // no B, no d-pad on this one
  EXPECT_EQ(second[0].input, pad.leftShoulder);
  EXPECT_EQ(second[0].target, 4);  // L_KaP2
  EXPECT_EQ(second[1].input, pad.leftTrigger);
  EXPECT_EQ(second[1].target, 5);
  EXPECT_EQ(second[3].target, 7);
  EXPECT_EQ(second[4].target, kTargetSpace);
  const std::vector<PadBinding> drum = DefaultPadBindings(Drum(), 0);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(drum[slot].input, (PadInput{PadInputKind::Button, static_cast<int16_t>(slot), 0}));
    EXPECT_EQ(drum[slot].target, slot);
  }
}

TEST(MidiParserTest, FindsNoteOnsInAByteStream) {
  const std::vector<uint8_t> bytes = {
      0x99, 38,   100,             // note-on, channel 10
      36,   90,                    // running status
      0xF8,                        // clock between status and data
      40,   0xFE, 0,               // velocity 0: a note-off, with active sensing inside
      0x89, 38,   64,              // note-off
      0xF0, 0x7E, 38,  100, 0xF7,  // system exclusive: its bytes are not notes
      38,   100,                   // data without a status after it: nothing
      0xC0, 5,                     // program change, one data byte
      0x90, 50,   127,             // note-on, channel 1
      0x35, 0x40,                  // running status after it
  };
  MidiParser parser;
  std::vector<std::string> got;
  for (uint8_t b : bytes) {
    MidiNoteOn n;
    if (parser.Feed(b, n))
      got.push_back(std::to_string(n.channel) + ":" + std::to_string(n.note) + "/" +
                    std::to_string(n.velocity));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"9:38/100", "9:36/90", "0:50/127", "0:53/64"}));
}

// A drum kit's bytes the way the sequencer reader passes them on: parsed, then pressed by the
// router with the moment the message was stamped; a ghost note under the threshold and a
// note-off are no hits.
TEST(MidiPathTest, NoteOnBytesBecomeKeyPressesAboveTheVelocityThreshold) {
  RecordingSink sink;
  PadRouter router(sink);
  InputBindings b = Keys();
  b.midi = {{38, 1}, {51, 3}};  // snare: L_DongP1 (F), ride: R_KaP1 (K)
  b.midiVelocityThreshold = 12;
  router.SetBindings(b);
  const uint8_t bytes[] = {0x99, 38, 90, 0x89, 38, 0, 0x99, 51, 11, 51, 12, 0x99, 38, 0, 44, 127};
  MidiParser parser;
  uint32_t stamp = 1000;
  FeedMidi(parser, bytes, sizeof bytes,
           [&](const MidiNoteOn& n) { router.MidiNoteOn(n.note, n.velocity, stamp++); });
  EXPECT_EQ(sink.log, (std::vector<std::string>{"+70@1000", "-70", "+75@1002", "-75"}));
}

// A machine without a MIDI sequencer starts as before and hears nothing of it.
TEST(MidiPathTest, WithoutASequencerTheReaderStaysClosedAndQuiet) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
  testing::internal::CaptureStderr();
  AlsaMidiIn midi;
  EXPECT_FALSE(midi.Open());
  EXPECT_FALSE(midi.IsOpen());
  int notes = 0;
  midi.Poll([&](int, int, uint32_t) { ++notes; });
  EXPECT_EQ(notes, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kb
