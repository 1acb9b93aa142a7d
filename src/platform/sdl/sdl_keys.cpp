/*
 * Translates SDL scancodes into Windows virtual-key codes without keeping any state. Letters,
 * digits, function keys and keypad digits lie in runs that are numbered in the same order on both
 * sides, so an offset is enough; the other keys go through a switch. Most keys give one code, the
 * shift keys two, and an unlisted key gives 0 and leaves out untouched.
 */
#include "platform/sdl/sdl_keys.h"

#include "platform/platform.h"

namespace kb {

int VirtualKeysForScancode(SDL_Scancode sc, int out[2]) {
  // The Windows codes of letters are their capital ASCII letters: the scancode of C is two past A
  // and gives 'A' + 2, which is 'C'.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    out[0] = 'A' + (sc - SDL_SCANCODE_A);
    return 1;
  }
  // Zero is left to the switch, because SDL numbers it after 9 while its character comes before
  // '1'.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    out[0] = '1' + (sc - SDL_SCANCODE_1);
    return 1;
  }
  // The run ends at F12, as SDL numbers F13 and later keys elsewhere.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    out[0] = vk::F1 + (sc - SDL_SCANCODE_F1);
    return 1;
  }
  // Keypad 1 is 0x61 in Windows, so keypad 5 gives 0x65. Keypad 0 again follows 9 in SDL and is
  // handled below.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    out[0] = 0x61 + (sc - SDL_SCANCODE_KP_1);
    return 1;
  }
  int code = 0;
  switch (sc) {
    case SDL_SCANCODE_0:
      code = '0';
      break;
    case SDL_SCANCODE_KP_0:
      code = 0x60;
      break;
    case SDL_SCANCODE_KP_MULTIPLY:
      code = 0x6A;
      break;
    case SDL_SCANCODE_KP_PLUS:
      code = 0x6B;
      break;
    case SDL_SCANCODE_KP_MINUS:
      code = 0x6D;
      break;
    case SDL_SCANCODE_KP_PERIOD:
      code = 0x6E;
      break;
    case SDL_SCANCODE_KP_DIVIDE:
      code = 0x6F;
      break;
    // Reports the same code as the main Enter key, so a caller cannot tell the two apart.
    case SDL_SCANCODE_KP_ENTER:
      code = vk::Return;
      break;
    case SDL_SCANCODE_BACKSPACE:
      code = vk::Back;
      break;
    case SDL_SCANCODE_TAB:
      code = vk::Tab;
      break;
    case SDL_SCANCODE_RETURN:
      code = vk::Return;
      break;
    case SDL_SCANCODE_ESCAPE:
      code = vk::Escape;
      break;
    case SDL_SCANCODE_SPACE:
      code = vk::Space;
      break;
    case SDL_SCANCODE_PAGEUP:
      code = vk::Prior;
      break;
    case SDL_SCANCODE_PAGEDOWN:
      code = vk::Next;
      break;
    case SDL_SCANCODE_END:
      code = vk::End;
      break;
    case SDL_SCANCODE_HOME:
      code = vk::Home;
      break;
    case SDL_SCANCODE_LEFT:
      code = vk::Left;
      break;
    case SDL_SCANCODE_UP:
      code = vk::Up;
      break;
    case SDL_SCANCODE_RIGHT:
      code = vk::Right;
      break;
    case SDL_SCANCODE_DOWN:
      code = vk::Down;
      break;
    case SDL_SCANCODE_INSERT:
      code = vk::Insert;
      break;
    case SDL_SCANCODE_DELETE:
      code = vk::Delete;
      break;
    // From here on the keys are named by their place on a US keyboard, whatever the user's layout
    // prints on them.
    case SDL_SCANCODE_SEMICOLON:
      code = vk::Oem1;
      break;
    case SDL_SCANCODE_EQUALS:
      code = vk::OemPlus;
      break;
    case SDL_SCANCODE_COMMA:
      code = vk::OemComma;
      break;
    case SDL_SCANCODE_MINUS:
      code = vk::OemMinus;
      break;
    case SDL_SCANCODE_PERIOD:
      code = vk::OemPeriod;
      break;
    case SDL_SCANCODE_SLASH:
      code = vk::Oem2;
      break;
    case SDL_SCANCODE_GRAVE:
      code = vk::Oem3;
      break;
    case SDL_SCANCODE_LEFTBRACKET:
      code = vk::Oem4;
      break;
    case SDL_SCANCODE_BACKSLASH:
      code = vk::Oem5;
      break;
    case SDL_SCANCODE_RIGHTBRACKET:
      code = vk::Oem6;
      break;
    case SDL_SCANCODE_APOSTROPHE:
      code = vk::Oem7;
      break;
    case SDL_SCANCODE_NONUSBACKSLASH:
      code = vk::Oem102;
      break;
    case SDL_SCANCODE_INTERNATIONAL1:
      code = 0xE2;
      break;  // the JIS "ro" key
    // Shares its code with the backslash key.
    case SDL_SCANCODE_INTERNATIONAL3:
      code = vk::Oem5;
      break;  // the JIS yen key
    // Left and right give one code, so a caller has to count holders: with both held, releasing
    // one must not count as the key going up.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      code = vk::Control;
      break;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      code = vk::Menu;
      break;
    // Both slots of out are filled, so the caller's array must hold two even though other keys use
    // one.
    case SDL_SCANCODE_LSHIFT:
      out[0] = vk::Shift;
      out[1] = vk::LShift;
      return 2;
    case SDL_SCANCODE_RSHIFT:
      out[0] = vk::Shift;
      out[1] = vk::RShift;
      return 2;
    default:
      return 0;
  }
  out[0] = code;
  return 1;
}

}  // namespace kb
