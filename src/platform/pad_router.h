// Turns controller and MIDI events into presses of virtual keys, by the bindings the game gave.
// It knows nothing of SDL or ALSA: the platform feeds it events with their moments on the
// game's timer, and tests feed it directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pad_input.h"

namespace kb {

// Where the router's presses go: the platform's key state.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void KeyDown(int virtualKey, uint32_t time) = 0;
  virtual void KeyUp(int virtualKey) = 0;
};

class PadRouter {
 public:
  explicit PadRouter(KeySink& sink) : sink_(sink) {}

  void SetBindings(const InputBindings& bindings);
  const InputBindings& Bindings() const { return bindings_; }

  // A device came (instanceId is the platform's handle for it); its ordinal is the lowest one
  // no connected device of the same GUID holds. Returns the device as numbered.
  const PadDevice& Attach(int instanceId, PadDevice device);
  // A device went: whatever it held is released. False when it was not attached.
  bool Detach(int instanceId, PadDevice* gone = nullptr);
  std::vector<PadDevice> Devices() const;

  void Button(int instanceId, int button, bool down, uint32_t time);
  void Hat(int instanceId, int hat, int value, uint32_t time);  // value: SDL's hat bits
  void Axis(int instanceId, int axis, int value, uint32_t time);
  // A drum hit: a tap of the bound key; softer than the threshold, nothing.
  void MidiNoteOn(int note, int velocity, uint32_t time);

  // While capturing, presses are kept for TakeRaw instead of becoming keys.
  void SetCapture(bool capture);
  bool TakeRaw(RawPadPress& out);

 private:
  struct Attached {
    PadDevice device;
    std::vector<PadBinding> bindings;
    std::map<int, uint8_t> hats;  // last value per hat
    std::map<int, int> axes;      // per axis: +1 / -1 while past the threshold, else 0
    std::vector<std::pair<PadInput, int>> held;  // input, virtual key
  };
  void Resolve(Attached& a, int player);
  void Press(Attached* a, const PadDevice& device, const PadInput& input, uint32_t time);
  void Release(Attached& a, const PadInput& input);
  Attached* Find(int instanceId);

  KeySink& sink_;
  InputBindings bindings_;
  std::map<int, Attached> attached_;
  bool capture_ = false;
  static constexpr size_t kRawCapacity = 32;
  std::array<RawPadPress, kRawCapacity> raw_{};
  size_t rawStart_ = 0, rawCount_ = 0;
};

}  // namespace kb
