/*
 * Carries device events to a KeySink as presses of virtual keys. Attach gives a device its ordinal
 * and bindings; Button, Hat and Axis then use the state kept for that device to decide between
 * Press and Release. Press notes the key it sent in the device's held list, and Release and Detach
 * send KeyUp from that list, not from the bindings. MIDI notes belong to no device, so their key
 * goes down and up at once. While capture is on, Press fills a ring that TakeRaw empties.
 */
#include "platform/pad_router.h"

#include <algorithm>

namespace kb {
namespace {

// An axis that crossed the threshold lets go only once back under half of it, so a drum zone's
// axis that wobbles around the threshold gives one hit, not one per wobble.
int AxisSide(int value, int previous, int threshold) {
  // With a threshold of 16384 the release point is 8192: an axis that reached 20000 still counts
  // as pressed at 9000 and lets go at 8192.
  const int release = threshold / 2;
  if (value >= threshold) return 1;
  if (value <= -threshold) return -1;
  if (previous == 1 && value > release) return 1;
  if (previous == -1 && value < -release) return -1;
  return 0;
}

}  // namespace

void PadRouter::SetBindings(const InputBindings& bindings) {
  bindings_ = bindings;
  int player = 0;
  // Devices are taken in order of instance id: the first is player 0, the others player 1. Held
  // keys are left alone, so they are still released by the code they were pressed with.
  for (auto& [id, a] : attached_) Resolve(a, std::min(player++, 1));
}

void PadRouter::Resolve(Attached& a, int player) {
  for (const PadDeviceBindings& d : bindings_.devices) {
    if (d.guid == a.device.guid && d.ordinal == a.device.ordinal) {
      // A stored entry wins even when its list is empty, so a device whose bindings were all
      // removed does not fall back to the defaults.
      a.bindings = d.bindings;
      return;
    }
  }
  a.bindings = DefaultPadBindings(a.device, player);
}

const PadDevice& PadRouter::Attach(int instanceId, PadDevice device) {
  // An id used again first releases what its old device held and frees that device's ordinal.
  Detach(instanceId);
  device.ordinal = 1;
  // Starts over after each clash, since the map is not sorted by ordinal. With 1 and 3 held by the
  // same GUID, 1 clashes and 2 is given.
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& [id, a] : attached_)
      if (a.device.guid == device.guid && a.device.ordinal == device.ordinal) taken = true;
    if (taken) ++device.ordinal;
  }
  Attached& a = attached_[instanceId];
  a.device = std::move(device);
  // The new device is already counted in the size, so the first one attached gets player 0 and
  // later ones player 1.
  Resolve(a, std::min<int>(static_cast<int>(attached_.size()) - 1, 1));
  return a.device;
}

bool PadRouter::Detach(int instanceId, PadDevice* gone) {
  auto it = attached_.find(instanceId);
  if (it == attached_.end()) return false;
  for (const auto& [input, key] : it->second.held) sink_.KeyUp(key);
  if (gone) *gone = it->second.device;
  attached_.erase(it);
  return true;
}

std::vector<PadDevice> PadRouter::Devices() const {
  std::vector<PadDevice> out;
  for (const auto& [id, a] : attached_) out.push_back(a.device);
  return out;
}

PadRouter::Attached* PadRouter::Find(int instanceId) {
  auto it = attached_.find(instanceId);
  return it == attached_.end() ? nullptr : &it->second;
}

void PadRouter::Press(Attached* a, const PadDevice& device, const PadInput& input, uint32_t time) {
  if (capture_) {
    // When the ring is full this is the oldest entry's slot: start 5 and count 32 give 5, which is
    // overwritten, and the start moves to 6.
    const size_t slot = (rawStart_ + rawCount_) % kRawCapacity;
    raw_[slot] = {device, input, time};
    if (rawCount_ < kRawCapacity) {
      ++rawCount_;
    } else {
      rawStart_ = (rawStart_ + 1) % kRawCapacity;  // the oldest goes
    }
    return;
  }
  auto press = [&](int target) {
    if (target < 0 || target >= kPadTargets) return;
    const int key = bindings_.targetKeys[target];
    sink_.KeyDown(key, time);
    if (a) {
      // The key is stored, not the target, so a change of bindings during the press cannot leave
      // the old key down.
      a->held.push_back({input, key});
    } else {
      sink_.KeyUp(key);  // MIDI: a hit is a tap
    }
  };
  if (a) {
    // No stop at the first match: an input bound to two targets presses both, and Release lets
    // both go.
    for (const PadBinding& b : a->bindings)
      if (b.input == input) press(b.target);
  } else {
    for (const MidiBinding& b : bindings_.midi)
      if (b.note == input.number) press(b.target);
  }
}

// Works during capture too, so a key held when capture began still comes up. A press that was
// captured left nothing in the held list, and its release does nothing.
void PadRouter::Release(Attached& a, const PadInput& input) {
  auto& held = a.held;
  for (auto it = held.begin(); it != held.end();) {
    if (it->first == input) {
      sink_.KeyUp(it->second);
      it = held.erase(it);
    } else {
      ++it;
    }
  }
}

void PadRouter::Button(int instanceId, int button, bool down, uint32_t time) {
  Attached* a = Find(instanceId);
  if (!a) return;
  const PadInput input{PadInputKind::Button, static_cast<int16_t>(button), 0};
  if (down) {
    Release(*a, input);  // a second down without an up: one press only
    Press(a, a->device, input, time);
  } else {
    Release(*a, input);
  }
}

void PadRouter::Hat(int instanceId, int hat, int value, uint32_t time) {
  Attached* a = Find(instanceId);
  if (!a) return;
  uint8_t& last = a->hats[hat];
  for (uint8_t bit = 1; bit <= 8; bit <<= 1) {
    const PadInput input{PadInputKind::Hat, static_cast<int16_t>(hat), bit};
    // Only directions that changed act: going from 1 (up) to 3 (up and right) presses right and
    // leaves up held.
    const bool was = (last & bit) != 0, is = (value & bit) != 0;
    if (is && !was) Press(a, a->device, input, time);
    if (was && !is) Release(*a, input);
  }
  last = static_cast<uint8_t>(value & 0x0F);
}

void PadRouter::Axis(int instanceId, int axis, int value, uint32_t time) {
  Attached* a = Find(instanceId);
  if (!a) return;
  int& side = a->axes[axis];
  // At least 1, because with a threshold of 0 an axis at rest would count as pressed.
  const int now = AxisSide(value, side, std::max(1, bindings_.axisThreshold));
  if (now == side) return;
  const auto n = static_cast<int16_t>(axis);
  // The old side is let go before the new one is pressed, so a jump from one end to the other
  // gives a release and a press.
  if (side == 1) Release(*a, {PadInputKind::AxisPlus, n, 0});
  if (side == -1) Release(*a, {PadInputKind::AxisMinus, n, 0});
  side = now;
  if (now == 1) Press(a, a->device, {PadInputKind::AxisPlus, n, 0}, time);
  if (now == -1) Press(a, a->device, {PadInputKind::AxisMinus, n, 0}, time);
}

void PadRouter::MidiNoteOn(int note, int velocity, uint32_t time) {
  if (note < 0 || note > 127 || velocity <= 0) return;
  if (velocity < bindings_.midiVelocityThreshold) return;
  Press(nullptr, PadDevice{}, {PadInputKind::MidiNote, static_cast<int16_t>(note), 0}, time);
}

void PadRouter::SetCapture(bool capture) {
  capture_ = capture;
  // Emptied on both switches, so a press left from an earlier capture is not taken as an answer in
  // the next.
  rawStart_ = rawCount_ = 0;
}

bool PadRouter::TakeRaw(RawPadPress& out) {
  if (rawCount_ == 0) return false;
  out = raw_[rawStart_];
  rawStart_ = (rawStart_ + 1) % kRawCapacity;
  --rawCount_;
  return true;
}

}  // namespace kb
