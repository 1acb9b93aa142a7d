// Branch switching while a branched course plays: each section's condition is evaluated from
// the counters since the last #SECTION reset, the track is switched shortly before the section
// with the gauge carried over, the shown track steps toward the target, level holds and the
// manual choice of autoplay players end the evaluation.
#pragma once

#include "play/play_engine.h"

namespace kb {

// First play tick: sections at or before the start measure count as evaluated, others not.
void MarkSectionsAtPlayStart(PlayContext& c, int p, int32_t startMeasure);
// Every tick, before the notes are settled.
void TrackBranches(PlayContext& c, int p);
// Up / Down for autoplay players with branches (ready screen and play).
void BranchArrowKeys(PlayContext& c);

// The gauge carried from a track of nOld notes to one of nNew.
double CarryGauge(double gauge, int32_t nOld, int32_t nNew);

}  // namespace kb
