// The sound effects: drum voices, balloon and potato bursts, combo and full-combo calls, found
// in the search folders and played on prepared devices only.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_state.h"

namespace kb {

class Platform;

// The base folders, each ending in '/': course folder, chart folder, program directory (those
// that apply, in that order).
std::vector<std::string> SoundBaseFolders(const AudioInputs& inputs);

// Loads every sound effect not loaded yet (all of them after a release). 0, or -1 when a file
// that exists fails to load.
int loadSounds(Platform& platform, AudioState& audio, const AudioInputs& inputs);

// A hit on the player's rotating voices: plays on the current voice, moves on and silences
// the voice now current so it is ready.
void PlayCentreHit(AudioState& audio, int player, bool big);
void PlayRimHit(AudioState& audio, int player, bool big);
void PlayBurst(AudioState& audio, bool potato);
// Plays the call for exactly this combo count; false when there is none.
bool PlayComboCall(AudioState& audio, int player, int combo);
void PlayFullComboCall(AudioState& audio, int player);

// Resets every effect device (all sounds stay loaded).
void SilenceSoundEffects(AudioState& audio);
// Stage end: every voice's four sounds with their devices.
void ReleaseDrumVoices(AudioState& audio);
// Every sound effect and the combo lists; the heap is destroyed (the music is released on
// its own, see music_loader.h).
void ReleaseAllSounds(AudioState& audio);

}  // namespace kb
