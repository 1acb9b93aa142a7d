#include "skin/skin.h"

#include <new>

#include "skin/skin_load.h"

namespace kb {

int LoadSkin(Platform& platform, FontLibrary& fonts, const Options& options,
             const SkinInputs& inputs, SkinTarget t, Skin& skin) {
  // The layout sizes a frame of its own: the real one keeps its height until the fitting sets
  // the final one.
  FrameBuffer sized;
  LoadLayout(inputs.paths, inputs.playerCount, options, sized, t.layout, t.lanes);
  const int layoutHeight = sized.height;
  LoadImageSettings(inputs.paths, t.imageSettings);
  // The largest pictures, rebuilt whole at every load, reuse the previous load's buffers.
  skin::BufferPool pool;
  skin::KeepRebuiltBuffers(skin, pool);
  FreeSkin(skin, 0);
  skin::Loader l{platform, inputs.paths, options, inputs, t.imageSettings, t.layout, t.lanes};
  l.pool = &pool;
  try {
    skin::MakeObjects(skin, fonts, options, t.imageSettings, inputs, layoutHeight, t.frame);
    if (!skin::LoadPicturesUpToEffects(l, skin)) return -1;
    skin::LoadBranchLayers(l, skin);
    skin::BuildBackgrounds(l, skin, layoutHeight, t.frame, t.layout, t.lanes);
    skin::LoadCharacters(l, skin);
    skin::BuildFieldCaches(l, skin, t.frame);
    skin::LoadResultPictures(l, skin);
  } catch (const std::bad_alloc&) {
    // No half-built skin is ever drawn: the stage ends instead.
    l.Message("メモリが足りないため、スキンを読み込めません");
    FreeSkin(skin, 0);
    return -1;
  }
  return 0;
}

void FreeSkin(Skin& skin, int keep) {
  Sprite font = skin.pic.font;
  skin.pic = SkinPictures{};
  if (keep) skin.pic.font = font;
  skin.background = BackgroundSet{};
  skin.branchLayers = {};
  ReleaseSprite(skin.scrollFieldCache);
  ReleaseSprite(skin.hitFlashCache);
  skin.dancers = {};
  skin.resultTitle = TextPicture{};
  skin.playTitlePicture = TextPicture{};
  skin.resultSubtitle = TextPicture{};
  skin.keyHelp = KeyHelpPictures{};
  skin.noteKindsPerRow = 0;
  skin.normaGaugeUnitCount = 0;
  skin.normaGaugeVariants = 1;
  skin.drumVariants = 1;
  skin.gauge = {};
}

}  // namespace kb
