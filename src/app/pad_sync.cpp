#include "app/pad_sync.h"

#include "platform/files.h"

namespace kb {

void SyncPads(RunSettings& settings, Platform& platform) {
  const std::string folder = ConfigDirectory(settings);
  const bool added = AddPadDefaults(settings.pads, platform.ConnectedPads());
  // A file the player wrote is rewritten only for a new device: a line that did not read stays
  // in it for the player to mend.
  if (added || !FileExists(folder + "/padconf.ini") || !FileExists(folder + "/midiconf.ini"))
    SavePadSettings(folder, settings.pads);
  platform.SetInputBindings(BindingsFor(settings.pads, settings.keys));
}

}  // namespace kb
