/*
 * Opens controllers and joysticks as they appear and feeds their input, with that of MIDI drums,
 * to the pad router, which passes presses on to the KeySink. TakeEvents drives it all: it drains
 * SDL's joystick events, among them the added and removed ones that open and close devices, and
 * then polls MIDI. The open_ map and the router share the joystick instance id as key, so a device
 * must be attached and detached in both. A removal leaves a text for TakeNotice to hand out.
 */
#include "platform/sdl/sdl_pads.h"

#include <cstdio>

namespace kb {
namespace {

// Where the standard layout's control lies on the raw joystick. An axis is reported as its plus
// direction, and an unbound control as a default PadInput.
PadInput FromBind(const SDL_GameControllerButtonBind& b) {
  switch (b.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
      return {PadInputKind::Button, static_cast<int16_t>(b.value.button), 0};
    case SDL_CONTROLLER_BINDTYPE_AXIS:
      return {PadInputKind::AxisPlus, static_cast<int16_t>(b.value.axis), 0};
    case SDL_CONTROLLER_BINDTYPE_HAT:
      return {PadInputKind::Hat, static_cast<int16_t>(b.value.hat.hat),
              static_cast<uint8_t>(b.value.hat.hat_mask)};
    default:
      return {};
  }
}

// The joystick inputs behind the standard layout's shoulders, triggers, A, B and d-pad.
void ReadLayout(SDL_GameController* c, PadDevice& d) {
  d.gameController = true;
  auto button = [c](SDL_GameControllerButton b) {
    return FromBind(SDL_GameControllerGetBindForButton(c, b));
  };
  auto axis = [c](SDL_GameControllerAxis a) {
    return FromBind(SDL_GameControllerGetBindForAxis(c, a));
  };
  d.leftShoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  d.rightShoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  d.leftTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  d.rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  d.buttonA = button(SDL_CONTROLLER_BUTTON_A);
  d.buttonB = button(SDL_CONTROLLER_BUTTON_B);
  d.dpadUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  d.dpadDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
}

}  // namespace

SdlPads::SdlPads(KeySink& sink) : router_(sink) {
  // A drum is played while the game's window may not have the focus (KeyAction=1 for keys).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On failure TakeEvents returns at once, so MIDI is not polled either.
  available_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
}

SdlPads::~SdlPads() {
  // A controller owns the joystick got from it, so just one of the two is closed for each device.
  for (auto& [id, o] : open_) {
    if (o.controller) {
      SDL_GameControllerClose(o.controller);
    } else {
      SDL_JoystickClose(o.joystick);
    }
  }
  if (available_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// The index is only good for opening; later events name the device by its instance id, which is
// why open_ is keyed by that.
void SdlPads::Added(int deviceIndex) {
  Open o;
  if (SDL_IsGameController(deviceIndex)) o.controller = SDL_GameControllerOpen(deviceIndex);
  o.joystick =
      o.controller ? SDL_GameControllerGetJoystick(o.controller) : SDL_JoystickOpen(deviceIndex);
  if (!o.joystick) {
    if (o.controller) SDL_GameControllerClose(o.controller);
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(o.joystick);
  if (open_.count(id)) {  // the start-up list and its added events name the same device
    if (o.controller) {
      // SDL counts the opens of a device, so this undoes only the one made above and the first
      // stays usable.
      SDL_GameControllerClose(o.controller);
    } else {
      SDL_JoystickClose(o.joystick);
    }
    return;
  }
  PadDevice d;
  // A GUID is written as 32 hex digits and a terminator.
  char guid[33] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(o.joystick), guid, sizeof guid);
  d.guid = guid;
  const char* name = SDL_JoystickName(o.joystick);
  d.name = name ? name : "";
  if (o.controller) ReadLayout(o.controller, d);
  open_[id] = o;
  router_.Attach(id, d);
}

void SdlPads::Removed(SDL_JoystickID id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  PadDevice gone;
  // Detach fills in the description that the notice below is built from.
  router_.Detach(id, &gone);
  if (it->second.controller) {
    SDL_GameControllerClose(it->second.controller);
  } else {
    SDL_JoystickClose(it->second.joystick);
  }
  open_.erase(it);
  std::string text = "Controller disconnected: " + gone.name;
  if (gone.ordinal > 1) text += " #" + std::to_string(gone.ordinal);
  std::fprintf(stderr, "Korinbo: %s\n", text.c_str());
  std::fflush(stderr);
  // The list is bounded: a ninth untaken notice pushes out the oldest.
  if (notices_.size() == kMaxNotices) notices_.pop_front();
  notices_.push_back(text);
}

bool SdlPads::TakeNotice(std::string& text) {
  if (notices_.empty()) return false;
  text = notices_.front();
  notices_.pop_front();
  return true;
}

void SdlPads::TakeEvents(uint32_t timerNow, uint32_t sdlNow) {
  if (!available_) return;
  // Moves an SDL time stamp to the game's timer by its age. With sdlNow 5000, a stamp of 4990 is
  // 10 ms old and gives timerNow - 10. A stamp later than sdlNow wraps to a huge age; that, like
  // an age of 1000 ms or more, counts as just now.
  auto at = [&](uint32_t stamp) {
    const uint32_t age = sdlNow - stamp;
    return timerNow - (age < 1000 ? age : 0);
  };
  SDL_Event e;
  // Takes only the joystick range, leaving key and window events queued for their own readers.
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED) == 1) {
    switch (e.type) {
      case SDL_JOYDEVICEADDED:
        Added(e.jdevice.which);
        break;
      case SDL_JOYDEVICEREMOVED:
        Removed(e.jdevice.which);
        break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        router_.Button(e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN,
                       at(e.jbutton.timestamp));
        break;
      case SDL_JOYHATMOTION:
        router_.Hat(e.jhat.which, e.jhat.hat, e.jhat.value, at(e.jhat.timestamp));
        break;
      case SDL_JOYAXISMOTION:
        router_.Axis(e.jaxis.which, e.jaxis.axis, e.jaxis.value, at(e.jaxis.timestamp));
        break;
      default:
        break;
    }
  }
  // The controller events repeat the joystick ones in the standard layout's names.
  SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  if (!midiTried_) {
    // Set before the attempt, so MIDI is opened once, at the first call, and not retried.
    midiTried_ = true;
    midi_.Open();
  }
  midi_.Poll([&](int note, int velocity, uint32_t age) {
    router_.MidiNoteOn(note, velocity, timerNow - age);
  });
}

}  // namespace kb
