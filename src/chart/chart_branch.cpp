// Branch sections of a course block: their conditions, the three tracks laid side by side on
// one time line, and the ends of a section.
#include <algorithm>

#include "chart/chart_body.h"
#include "chart/chart_text.h"

namespace kb {
namespace {

constexpr int32_t kMeasureLimit = 65535;
constexpr size_t kRecordLimit = 65535;

// "%lf, %lf" after the first comma of a #BRANCHSTART argument.
void ReadThresholds(std::string_view arg, double& expert, double& master) {
  const size_t comma = arg.find(',');
  if (comma == std::string_view::npos) return;
  const std::string_view rest = arg.substr(comma + 1);
  size_t used = 0;
  const auto first = ScanDouble(rest, 0, &used);
  if (!first) return;
  expert = *first;
  // The comma of the format is matched right after the number, with no blanks before it.
  if (used >= rest.size() || rest[used] != ',') return;
  if (const auto second = ScanDouble(rest.substr(used + 1))) master = *second;
}

}  // namespace

void BodyReader::BranchStartCommand(std::string_view arg) {
  if (scope_ != kAllTracks) EndSection(false);
  if (out_.sections.size() >= kRecordLimit) return;
  arg = arg.substr(0, 50);
  BranchSection section;
  if (arg.find_first_of("rR") != std::string_view::npos) {
    section.conditionType = 1;
  } else if (arg.find_first_of("sS") != std::string_view::npos) {
    section.conditionType = 2;
  }
  ReadThresholds(arg, section.expertThreshold, section.masterThreshold);
  section.startMeasure = static_cast<uint16_t>(m_);
  const double expert = section.expertThreshold, master = section.masterThreshold;
  if (master <= 0) {
    section.presetDecided = 1;
    section.presetTrack = 2;
  } else if (section.conditionType == 0 && master > 100 && expert <= 0) {
    section.presetDecided = 1;
    section.presetTrack = 1;
  } else if (section.conditionType == 0 && master > 100 && expert > 100) {
    section.presetDecided = 1;
    section.presetTrack = 0;
  }
  out_.sections.push_back(section);
  out_.sectionEnded.push_back(false);
  sectionIndex_ = out_.sections.size() - 1;
  inSection_ = true;
  sectionStart_ = m_;
  sectionRatio_ = ratio_;
  scope_ = 0;
  trackCommands_ = 0;
  firstTrackMeasures_ = 0;
  trackMeasures_ = 0;
  openedWithoutHold_ = 0;
  decided_ = section.presetDecided != 0;
  presetTrack_ = section.presetTrack;
}

void BodyReader::TrackCommand(int track) {
  if (track >= config_.trackCount) track = config_.trackCount - 1;
  scope_ = track;
  if (!inSection_) return;  // outside a section only the scope changes
  ++trackCommands_;
  if (trackCommands_ == 1) {
    savedText_ = text_;
  } else if (firstTrackMeasures_ == 0) {
    firstTrackMeasures_ = trackMeasures_;
  }
  m_ = sectionStart_;
  ratio_ = sectionRatio_;
  trackMeasures_ = 0;
  if (!work_[track].hasLevelHold) ++openedWithoutHold_;
  if (openedWithoutHold_ >= 2) {
    text_.clear();
    positions_ = 0;
  }
}

void BodyReader::EndSection(bool atBranchEnd) {
  scope_ = kAllTracks;
  if (!inSection_) return;
  // A section read in one track only ends after that track's measures.
  if (firstTrackMeasures_ == 0 && trackCommands_ <= 1) firstTrackMeasures_ = trackMeasures_;
  m_ = std::min(sectionStart_ + firstTrackMeasures_, kMeasureLimit - 1);
  out_.sections[sectionIndex_].endMeasure = static_cast<uint16_t>(m_);
  out_.sectionEnded[sectionIndex_] = true;
  inSection_ = false;
  decided_ = false;
  trackCommands_ = 0;
  tempoIndex_ = LastPlacedTempo();
  currentBpm_ = out_.tempo[tempoIndex_].bpm;
  // The common part goes on with the ratio the first track left in force, so note positions
  // agree with the measure lengths; the last track read may not have repeated its #MEASURE.
  for (auto it = out_.measureChanges.rbegin(); it != out_.measureChanges.rend(); ++it) {
    if (it->fromMeasure <= m_ + 1) {
      ratio_ = it->ratio;
      break;
    }
  }
  if (atBranchEnd) {
    text_.clear();
    for (char c : savedText_) {
      if (c == '#' || c == 'H') text_.push_back(c);
    }
  } else {
    text_ = savedText_;
  }
  RecountPositions();
}

}  // namespace kb
