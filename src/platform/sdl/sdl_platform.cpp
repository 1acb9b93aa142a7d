/*
 * Implements the Platform interface on SDL: window, frames, keys, controllers, dialogs and the
 * wave-done signal. Key events of the window, raw X11 events and pad presses all end in arrays
 * indexed by virtual key, which the key queries read and partly reset. A frame may come from
 * another thread; it waits in a mutex-guarded buffer until the main thread, the one that built the
 * object, shows it. PeekWindowEvent is the main loop's entry: it shows the waiting frame, reports
 * finished wave buffers, takes the key events and only then translates window events.
 */
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/encoding.h"
#include "platform/process.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/x11_raw_keys.h"

namespace kb {
namespace {

// The size of the per-key arrays, so a code has to be checked against it before it is used as an
// index.
constexpr int kVirtualKeys = 256;

// KeySink is a private base: the pads can report presses through it, while users of the platform
// do not see KeyDown and KeyUp.
class SdlPlatform : public Platform, private KeySink {
 public:
  SdlPlatform() : pads_(*this) {
    // The hints are set before the video start and the window creation that read them.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A failure is not fatal: without video the window calls fail or do nothing, while the clock,
    // the pads and the wave signal go on working.
    hasVideo_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (hasVideo_) {
      SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
      // SDL switches text input on with video; switched off, key presses do not raise text events
      // as well.
      SDL_StopTextInput();
    }
    const char* dialogs = std::getenv("KORINBO_NO_DIALOGS");
    // Unset, empty or starting with '0' leaves the dialogs on; "1" turns them off.
    dialogs_ = !(dialogs && *dialogs && *dialogs != '0');
  }

  ~SdlPlatform() override {
    // The window and its renderer must go before the video subsystem they depend on.
    DestroyMainWindow();
    if (hasVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  uint32_t TimeGetTime() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps after 2^32 ms, about 49.7 days. Unsigned differences between two times stay right
    // across the wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
  }

  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  int TakeKeyDownTimes(int virtualKey, uint32_t* times, int max) override {
    // -1 says that times are not known at all, unlike 0, which says that there was no press.
    if (virtualKey < 0 || virtualKey >= kVirtualKeys || !KeysTimed()) return -1;
    // Only the main thread pumps SDL. A call from another thread sees what the last pump gathered.
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    DownTimes& d = downTimes_[virtualKey];
    const int n = std::min(d.count, max);
    // Copies the newest n times, oldest of them first. With next at 10 and n at 3, the slots are
    // 7, 0 and 1 of the ring of 8.
    for (int i = 0; i < n; ++i)
      times[i] = d.times[(d.next - static_cast<uint32_t>(n) + i) % d.times.size()];
    // Times that did not fit into max are given up too.
    d.count = 0;
    return n;
  }

  // Follows the Windows call of this name: one flag for down now, one for pressed since the last
  // query. The query clears the latch, so a second reader of the same key would miss the press.
  int16_t GetAsyncKeyState(int virtualKey) override {
    if (virtualKey < 0 || virtualKey >= kVirtualKeys) return 0;
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    // Raw events are tracked apart from the counted holders, and either source keeps the key down.
    bool down = downCount_[virtualKey] > 0 || rawDown_[virtualKey];
    bool latched = latched_[virtualKey];
    latched_[virtualKey] = false;
    if (down) return static_cast<int16_t>(kKeyDownNow | (latched ? kKeyPressedSince : 0));
    return latched ? kKeyPressedSince : 0;
  }

  // The events are taken once for the whole frame, not once per key.
  void ReadKeyFrame(KeyFrame& frame) override {
    const bool main = std::this_thread::get_id() == mainThread_;
    if (main) TakeKeyEvents();
    frame.timesKnown = KeysTimed();
    // Does for each key what TakeKeyDownTimes and GetAsyncKeyState do for one, and uses up the
    // times and latches in the same way. A press read here is not seen again by those two.
    for (int key = 0; key < kKeyCount; ++key) {
      frame.downCount[key] = 0;
      if (frame.timesKnown) {
        DownTimes& d = downTimes_[key];
        const int n = std::min(d.count, kMaxKeyDownTimes);
        for (int i = 0; i < n; ++i)
          frame.downTimes[key][i] =
              d.times[(d.next - static_cast<uint32_t>(n) + i) % d.times.size()];
        frame.downCount[key] = static_cast<uint8_t>(n);
        d.count = 0;
      }
      frame.downNow[key] = downCount_[key] > 0 || rawDown_[key];
      frame.wentDown[key] = latched_[key];
      latched_[key] = false;
    }
  }

  bool DisplaySize(int& width, int& height) override {
    if (!hasVideo_ || SDL_GetNumVideoDisplays() < 1) return false;
    SDL_Rect usable;
    // The usable bounds leave out space kept by panels and task bars. On failure width and height
    // are not touched.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
    width = usable.w;
    height = usable.h;
    return true;
  }
  // The display mode is never switched, as full screen uses the desktop's own size, so any display
  // will do.
  bool TestFullScreenMode(int, int) override { return hasVideo_ && SDL_GetNumVideoDisplays() > 0; }

  bool CreateMainWindow(const WindowSpec& spec) override {
    if (!hasVideo_) return false;
    // Kept because Redraw needs the client size for each later frame.
    spec_ = spec;
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (spec.popup) flags |= SDL_WINDOW_BORDERLESS;
    if (spec.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string title = Cp932ToUtf8(spec.titleCp932);
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int w = spec.clientWidth, h = spec.clientHeight;
    SDL_Rect display;
    // Full screen is a border-less window over the whole display (also without a window
    // manager to honour the full-screen state), showing the 640 x 480 picture scaled.
    if (spec.fullScreen && SDL_GetDisplayBounds(0, &display) == 0) {
      flags |= SDL_WINDOW_BORDERLESS;
      x = display.x;
      y = display.y;
      w = display.w;
      h = display.h;
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // Without the software renderer, any renderer SDL can offer is accepted.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
      // Takes the window down again, so a failed call leaves nothing half made.
      DestroyMainWindow();
      return false;
    }
    // Full screen shows a 640 x 480 picture scaled to the display; the frame fills its top.
    if (spec.fullScreen) SDL_RenderSetLogicalSize(renderer_, 640, 480);
    // Shows black at once, so the window has defined contents before the first frame arrives.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  void DestroyMainWindow() override {
    // Taken down in reverse order of creation: the texture belongs to the renderer, the renderer
    // to the window. With the pointers reset, a second call, such as the destructor's, does
    // nothing.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void SetWindowTitle(std::string_view titleCp932) override {
    if (window_) SDL_SetWindowTitle(window_, Cp932ToUtf8(titleCp932).c_str());
  }

  bool PeekWindowEvent(WindowEvent& event) override {
    ShowPendingFrame();
    // Each finished buffer gives one event. Checking and then subtracting works because posters
    // only add; it relies on a single thread taking events here. It stands before the video test,
    // so sound also advances without a window.
    if (waveDone_.load(std::memory_order_acquire) > 0) {
      waveDone_.fetch_sub(1, std::memory_order_acq_rel);
      event = WindowEvent{};
      event.kind = WindowEventKind::WaveBufferDone;
      return true;
    }
    if (!hasVideo_) return false;
    // Has to come before the loop below, which takes events of every type and drops those
    // Translate does not use; key and pad events would be lost there.
    TakeKeyEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      if (Translate(e, event)) return true;
    }
    return false;
  }

  void PresentFrame(const uint32_t* pixels, int width, int height) override {
    if (width <= 0 || height <= 0) return;
    {
      std::lock_guard<std::mutex> lock(frameMutex_);
      // The pixels are copied, so the caller may reuse its buffer at once. A frame not yet shown
      // is replaced by the newer one.
      pending_.assign(pixels, pixels + static_cast<size_t>(width) * height);
      pendingWidth_ = width;
      pendingHeight_ = height;
      framePending_ = true;
    }
    // SDL's renderer belongs to the main thread; other threads leave the frame for its pump.
    if (std::this_thread::get_id() == mainThread_) ShowPendingFrame();
  }

  void UpdateWindow() override {
    ShowPendingFrame();
    // Draws even when no new frame was waiting.
    Redraw();
  }

  void MoveWindowBy(int dx, int dy) override {
    if (!window_) return;
    int x, y;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_SetWindowPosition(window_, x + dx, y + dy);
  }

  void SetFullScreenActive(bool active) override {
    if (!window_) return;
    // The window is restored before it is made full screen, and on the way out leaves full screen
    // before it is minimised. Position and size are also set by hand, as at creation, for displays
    // without a window manager.
    if (active) {
      SDL_RestoreWindow(window_);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      SDL_Rect display;
      if (SDL_GetDisplayBounds(0, &display) == 0) {
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
      }
      SDL_RaiseWindow(window_);
    } else {
      SDL_SetWindowFullscreen(window_, 0);
      SDL_MinimizeWindow(window_);
    }
  }

  void SetCursorVisible(bool visible) override {
    if (hasVideo_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  void BringToForeground() override {
    if (window_) SDL_RaiseWindow(window_);
  }

  void ShowMessageBox(std::string_view textCp932, std::string_view captionCp932) override {
    std::string text = Cp932ToUtf8(textCp932);
    std::string caption = Cp932ToUtf8(captionCp932);
    // The text goes to stderr in any case, so it is not lost where no dialog can be shown.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    std::fflush(stderr);
    if (hasVideo_ && dialogs_ && SDL_GetNumVideoDisplays() > 0) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), window_);
    }
  }

  bool OpenFileDialog(std::string& pathOut) override {
    if (!dialogs_) return false;
    if (!ProgramOnPath("zenity")) {
      ShowMessageBox("Give the path of a .kba, .kbf or .kbc file on the command line.", "Korinbo");
      return false;
    }
    std::string out;
    // Zenity prints the chosen path and exits with 0; cancelling gives another status, which ends
    // here as no choice. The path comes with a line end, removed below.
    std::optional<int> rc =
        RunProcessCapture({"zenity", "--file-selection", "--title=" + std::string("ファイルを開く"),
                           "--file-filter=*.kba,*.kbf（kba,kbfファイル） | *.kba *.kbf"},
                          out, 4096);
    if (!rc || *rc != 0) return false;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return false;
    pathOut = out;
    return true;
  }

  // Only adds to an atomic counter, so any thread may call it; PeekWindowEvent turns the count
  // into events.
  void PostWaveBufferDone() override { waveDone_.fetch_add(1, std::memory_order_acq_rel); }

  void SetInputBindings(const InputBindings& bindings) override {
    pads_.Router().SetBindings(bindings);
  }
  std::vector<PadDevice> ConnectedPads() override {
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    return pads_.Router().Devices();
  }
  void SetRawInputCapture(bool capture) override {
    // Input queued so far is routed under the old capture state before the new one takes effect.
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    pads_.Router().SetCapture(capture);
  }
  bool TakeRawInput(RawPadPress& press) override {
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    return pads_.Router().TakeRaw(press);
  }
  bool TakeInputNotice(std::string& text) override {
    if (std::this_thread::get_id() == mainThread_) TakeKeyEvents();
    return pads_.TakeNotice(text);
  }

  // Main thread only, like the play engine that draws from it.

  bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!renderer_) return false;
    // Drawn again without presenting, because the contents of the back buffer are undefined after
    // a present.
    Redraw(false);
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    // Each pixel takes four bytes in this format, hence the row length of width * 4.
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                width * 4) == 0;
  }

 private:
  // Down times are known as soon as one source of stamped events works, window or pads.
  bool KeysTimed() const { return hasVideo_ || pads_.Available(); }

  // A controller's or MIDI drum's press of a target's key counts as the key going down, so the
  // key and the button held together are one press until both are up.
  void KeyDown(int code, uint32_t time) override {
    if (code < 0 || code >= kVirtualKeys) return;
    // Only the first holder makes a new press. If a key is held and a pad button for it is
    // pressed, the count goes to 2 with no new time, and the key stays down until both are
    // released.
    if (downCount_[code] == 0) {
      DownTimes& d = downTimes_[code];
      // next only counts up and its remainder picks the slot, so a ninth time overwrites the
      // oldest. Its wrap at 2^32 is harmless, since that is a multiple of 8.
      d.times[d.next % d.times.size()] = time;
      ++d.next;
      d.count = std::min<int>(d.count + 1, static_cast<int>(d.times.size()));
    }
    ++downCount_[code];
    latched_[code] = true;
  }
  void KeyUp(int code) override {
    // A release without a counted press is ignored, so the count never goes below zero.
    if (code >= 0 && code < kVirtualKeys && downCount_[code] > 0) --downCount_[code];
  }

  void TakeKeyEvents() {
    if (!KeysTimed()) return;
    SDL_PumpEvents();
    SDL_Event e;
    // Event stamps count from SDL's start; the game's timer is the monotonic clock.
    const uint32_t timerNow = TimeGetTime();
    const uint32_t sdlNow = SDL_GetTicks();
    pads_.TakeEvents(timerNow, sdlNow);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) {
      if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) continue;
      // An auto-repeat has no release of its own; counted as a press, it would leave the key down
      // for good.
      if (e.key.repeat) continue;
      int codes[2];
      int n = VirtualKeysForScancode(e.key.keysym.scancode, codes);
      for (int i = 0; i < n; ++i) {
        int code = codes[i];
        if (e.type == SDL_KEYDOWN) {
          if (downCount_[code] == 0) {
            DownTimes& d = downTimes_[code];
            // The rule for pad events applies here too: an age of 15 ms gives timerNow - 15, while
            // a stamp from the future or one at least 1000 ms old counts as now.
            const uint32_t age = sdlNow - e.key.timestamp;
            d.times[d.next % d.times.size()] = timerNow - (age < 1000 ? age : 0);
            ++d.next;
            d.count = std::min<int>(d.count + 1, static_cast<int>(d.times.size()));
          }
          ++downCount_[code];
          latched_[code] = true;  // kept until queried: a tap between two polls still counts
        } else if (downCount_[code] > 0) {
          --downCount_[code];
        }
      }
    }
    if (hasVideo_) TakeRawKeyEvents(timerNow);
  }

  // Keys pressed while another window has the focus, from the X server's raw events; while
  // the window has the focus its own key events count instead.
  void TakeRawKeyEvents(uint32_t timerNow) {
    // The raw source is opened at the first call and tried only once, so the message below appears
    // at most once.
    if (!rawChecked_) {
      rawChecked_ = true;
      const char* driver = SDL_GetCurrentVideoDriver();
      const std::string name = driver ? driver : "";
      // These drivers have no window focus to speak of, so they get no message. Open is called for
      // x11 alone.
      const bool windowSystem = name != "dummy" && name != "offscreen" && name != "evdev";
      if ((name != "x11" || !raw_.Open()) && windowSystem)
        std::fputs(
            "Korinbo: raw key events (XInput2) are unavailable; keys act only while the "
            "window has the focus\n",
            stderr);
    }
    if (!raw_.IsOpen()) return;
    const bool focused = window_ != nullptr && SDL_GetKeyboardFocus() == window_;
    // Raw events are skipped while the window has the focus, so the release of a key held on entry
    // would go unseen and leave it stuck down.
    if (focused && !wasFocused_) rawDown_.fill(false);  // the window's own events take over
    wasFocused_ = focused;
    X11RawKeys::Event e;
    while (raw_.Next(e)) {
      // The events are still taken off the queue, so they do not turn up later as old presses.
      if (focused) continue;
      for (int i = 0; i < e.count; ++i) {
        const int code = e.virtualKeys[i];
        if (code < 0 || code >= kVirtualKeys) continue;
        // Only a change from up to down is a press, and not if the key is already held through
        // another source. The time of this pump stands for the time of the press.
        if (e.down && !rawDown_[code] && downCount_[code] == 0) {
          DownTimes& d = downTimes_[code];
          d.times[d.next % d.times.size()] = timerNow;
          ++d.next;
          d.count = std::min<int>(d.count + 1, static_cast<int>(d.times.size()));
          latched_[code] = true;
        }
        rawDown_[code] = e.down;
      }
    }
  }

  // True means that out holds an event for the game. On false, PeekWindowEvent goes on to the next
  // SDL event.
  bool Translate(const SDL_Event& e, WindowEvent& out) {
    out = WindowEvent{};
    switch (e.type) {
      case SDL_QUIT:
        // Closing the last window makes SDL send both a close and a quit event; the flag lets only
        // the first become a Destroy.
        if (destroyed_) return false;
        destroyed_ = true;
        out.kind = WindowEventKind::Destroy;
        return true;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (destroyed_) return false;
            destroyed_ = true;
            if (window_) SDL_HideWindow(window_);
            out.kind = WindowEventKind::Destroy;
            return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.kind = WindowEventKind::SetFocus;
            return true;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out.kind = WindowEventKind::KillFocus;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The picture is repaired from the kept texture, without waiting for the game to draw
            // a new frame.
            Redraw();
            out.kind = WindowEventKind::Paint;
            return true;
          default:
            return false;
        }
      case SDL_MOUSEMOTION:
        out.kind = WindowEventKind::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.leftButton = (e.motion.state & SDL_BUTTON_LMASK) != 0;
        return true;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        out.kind = WindowEventKind::LeftButtonDown;
        out.x = e.button.x;
        out.y = e.button.y;
        return true;
      case SDL_DROPBEGIN:
        // The files of one drop are gathered until it completes, so three files dropped together
        // make one event with three names.
        dropping_ = true;
        drops_.clear();
        return false;
      case SDL_DROPFILE:
        if (e.drop.file) {
          drops_.emplace_back(e.drop.file);
          // SDL passes ownership of the string to the receiver of the event.
          SDL_free(e.drop.file);
        }
        if (dropping_) return false;
        [[fallthrough]];  // a drop without begin/complete carries one file
      case SDL_DROPCOMPLETE:
        dropping_ = false;
        if (drops_.empty()) return false;
        out.kind = WindowEventKind::DropFiles;
        out.files = std::move(drops_);
        // A moved-from vector has no promised contents, so it is emptied for the next drop.
        drops_.clear();
        return true;
      case SDL_DROPTEXT:
        // Dropped text is not used, but its string still has to be freed.
        if (e.drop.file) SDL_free(e.drop.file);
        return false;
      default:
        return false;
    }
  }

  void ShowPendingFrame() {
    if (std::this_thread::get_id() != mainThread_ || !renderer_) return;
    // Held through the upload as well, so another thread cannot replace pending_ while SDL reads
    // it.
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!framePending_) return;
    framePending_ = false;
    // The texture is reused while the frame size stays the same, and made anew when either side
    // changes.
    if (!texture_ || textureWidth_ != pendingWidth_ || textureHeight_ != pendingHeight_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   pendingWidth_, pendingHeight_);
      textureWidth_ = pendingWidth_;
      textureHeight_ = pendingHeight_;
    }
    // The frame is then given up, as its pending mark is already cleared; the next one tries to
    // make the texture again.
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, pending_.data(), pendingWidth_ * 4);
    Redraw();
  }

  // The last frame: 1:1 when it has the client's height (the rest stays black), else
  // stretched over the whole client area.
  void Redraw(bool present = true) {
    if (!renderer_) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
      // For a 640 x 480 client, a 320 x 480 frame is drawn unscaled at the left, while a 320 x 240
      // one is stretched to 640 x 480.
      SDL_Rect dst{0, 0, spec_.clientWidth, spec_.clientHeight};
      if (textureHeight_ == spec_.clientHeight) dst = {0, 0, textureWidth_, textureHeight_};
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    if (present) SDL_RenderPresent(renderer_);
  }

  bool hasVideo_ = false;
  bool dialogs_ = true;
  bool destroyed_ = false;
  bool dropping_ = false;
  std::vector<std::string> drops_;
  WindowSpec spec_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  // Taken at construction, so the platform must be created on the thread that will pump events and
  // draw.
  std::thread::id mainThread_ = std::this_thread::get_id();
  // Counts holders instead of storing a flag, since several inputs can hold one code, such as both
  // Ctrl keys.
  std::array<int, kVirtualKeys> downCount_{};
  std::array<bool, kVirtualKeys> latched_{};
  // The newest down times of each key, a small ring.
  struct DownTimes {
    std::array<uint32_t, 8> times{};
    // The number of times stored so far; modulo the ring size it gives the slot to write next.
    uint32_t next = 0;
    // Times not yet read, at most the ring size.
    int count = 0;
  };
  std::array<DownTimes, kVirtualKeys> downTimes_{};
  X11RawKeys raw_;
  bool rawChecked_ = false;
  bool wasFocused_ = false;
  std::array<bool, kVirtualKeys> rawDown_{};  // held according to the raw events
  SdlPads pads_;                              // after the key state its presses go to
  std::atomic<int> waveDone_{0};
  std::mutex frameMutex_;  // the render thread hands frames to the main thread
  std::vector<uint32_t> pending_;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  bool framePending_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() {
  return std::make_unique<SdlPlatform>();
}

bool ReadWindowPixels(Platform& platform, std::vector<uint32_t>& pixels, int& width, int& height) {
  // Reading pixels is not part of the Platform interface, so the cast finds the SDL one; with
  // another platform the result is false.
  auto* sdl = dynamic_cast<SdlPlatform*>(&platform);
  return sdl && sdl->ReadPixels(pixels, width, height);
}

}  // namespace kb
