// Shared steps of the skin load: looking pictures up, cutting, tinting and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/sprite.h"
#include "platform/platform.h"
#include "platform/search_folder.h"
#include "skin/image_settings.h"
#include "skin/skin.h"

namespace kb::skin {

// Pixel buffers of the previous load, handed to pictures of this load of the same size that are
// written whole. The memory stays with the process, so the load does not fault fresh pages in
// for its largest pictures again. A buffer still held elsewhere is never handed out.
class BufferPool {
 public:
  void Keep(const Sprite& sprite);
  // A buffer of exactly count words held by no one else, or null.
  std::shared_ptr<uint32_t[]> Take(size_t count);

 private:
  struct Spare {
    size_t count = 0;
    std::shared_ptr<uint32_t[]> pixels;
  };
  std::vector<Spare> spares_;
};

// The buffers of a skin that the next load writes whole again, into the pool, before the skin
// is freed.
void KeepRebuiltBuffers(const Skin& skin, BufferPool& pool);

struct Loader {
  Platform& platform;
  const SearchPaths& paths;
  const Options& options;
  const SkinInputs& inputs;
  const ImageSettings& settings;
  const Layout& layout;
  const LaneViewports& lanes;
  bool fieldMessageShown = false;
  BufferPool* pool = nullptr;  // none: every picture gets a new buffer

  // True when an image file of the name was found and read. brokenFile, when given, receives
  // the path of a file that was found but could not be read.
  bool Load(std::string_view name, Sprite& sprite, std::string* brokenFile = nullptr) const;
  // The texts are UTF-8 here; the message box gets CP932 with no caption.
  void Message(std::string_view utf8) const;
  bool TwoPlayers() const { return inputs.playerCount == 2; }
};

// A count from the image settings used as a divisor: 0 or less counts as 1.
inline int Divisor(int count) {
  return count <= 0 ? 1 : count;
}

// Keeps the full picture in the header and stores one frame's size.
inline void SetFrame(Sprite& sprite, int width, int height) {
  sprite.width = width;
  sprite.height = height;
}

// Releases the pixels; keepWidth leaves the sizes (the picture counts as missing by its pixels).
void Drop(Sprite& sprite, bool keepWidth);

// Channels times the colour's factors, truncated and clamped to 0..255, on every pixel whose
// alpha is not 0. The sprite must own its pixels.
void Tint(Sprite& sprite, const Colour& colour);
// A picture with pixels of its own, same header and sizes.
Sprite DeepCopy(const Sprite& sprite);
// Top-down width x height like MakeSprite, but the pixels are left as they come (from the pool
// when it has a buffer of the size): only for a picture whose every pixel the caller writes
// before anything reads it.
Sprite MakeSpriteForOverwrite(int width, int height, BufferPool* pool = nullptr);
// The rows of a picture as a new top-down sprite of width x rows (clipped to the source).
Sprite CopyRect(const Sprite& source, int x, int y, int width, int rows);
// The same rows written to out, width words a row, every pixel written: what lies outside the
// source comes out as 0.
void CopyRectInto(const Sprite& source, int x, int y, int width, int rows, uint32_t* out);

// Steps of the load, in the order they run.
// False when the notes picture is missing (the message was shown).
bool LoadPicturesUpToEffects(Loader& loader, Skin& skin);
void LoadPairs(Loader& loader, Skin& skin);
void LoadBranchLayers(Loader& loader, Skin& skin);
// layoutHeight: the frame height the layout was made for (before the window mode's fitting).
void BuildBackgrounds(Loader& loader, Skin& skin, int layoutHeight, FrameBuffer& frame,
                      Layout& layout, LaneViewports& lanes);
void LoadCharacters(Loader& loader, Skin& skin);
void LoadDancers(Loader& loader, Skin& skin);
void BuildFieldCaches(Loader& loader, Skin& skin, FrameBuffer& frame);
void LoadResultPictures(Loader& loader, Skin& skin);
void MakeObjects(Skin& skin, FontLibrary& fonts, const Options& options,
                 const ImageSettings& settings, const SkinInputs& inputs, int layoutHeight,
                 FrameBuffer& frame);

// The stored background a state shows.
int BackgroundForState(const BackgroundSet& set, int state);
// Copies the background of a state into the frame buffer the way the window mode shows it.
void PaintBackground(const BackgroundSet& set, int state, const Options& options,
                     FrameBuffer& frame, int half);

}  // namespace kb::skin
