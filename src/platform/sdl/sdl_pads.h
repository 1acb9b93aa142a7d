// Game controllers, joysticks and MIDI drums for the SDL platform: every device is opened at
// start and on hot-plug, and its events go through the pad router as presses of keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/midi_alsa.h"
#include "platform/pad_router.h"

namespace kb {

class SdlPads {
 public:
  explicit SdlPads(KeySink& sink);
  ~SdlPads();
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  bool Available() const { return available_; }
  // Takes the joystick events SDL has queued (the caller pumped) and the waiting MIDI notes;
  // an event `age` ms old is pressed at timerNow - age.
  void TakeEvents(uint32_t timerNow, uint32_t sdlNow);
  PadRouter& Router() { return router_; }
  bool TakeNotice(std::string& text);

 private:
  void Added(int deviceIndex);
  void Removed(SDL_JoystickID id);

  bool available_ = false;
  PadRouter router_;
  AlsaMidiIn midi_;
  bool midiTried_ = false;
  struct Open {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
  };
  std::map<SDL_JoystickID, Open> open_;
  static constexpr size_t kMaxNotices = 8;
  std::deque<std::string> notices_;
};

}  // namespace kb
