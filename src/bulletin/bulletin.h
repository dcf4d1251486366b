// What every writer of the statistics page shares: the data it shows and
// the page's coloured cells. The plain (.ASC) and ANSI (.ANS) bulletins, the
// web page and the census record show the same content.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "areas/area_layout.h"
#include "areas/area_table.h"
#include "census/area_tally.h"
#include "common/exit_code.h"
#include "control/run_settings.h"

namespace talvenor {

class WorkPool;

// What both bulletins show. The references must outlive the value.
struct BulletinData {
  const RunSettings& settings;
  const AreaTable& table;
  const AreaTally& tally;
  std::string timestamp_text;
  std::string timestamp_iso8601 = {};  // the same instant, for the census record
  AreaFile area_file = {};             // the board's area file, for the census record
  std::time_t instant = 0;             // the run's instant, for the new files' dates
  // The run's pool, on whose threads the new-files pair composes its areas
  // at once; none: in the calling thread.
  WorkPool* pool = nullptr;
};

inline constexpr std::size_t kLineWidth = 79;
inline constexpr char kFooterStart[] = "   Created by Talvenor v1.0";
inline constexpr char kMakersNotice[] = "(c) 2026 The Talvenor Developers";

// The page as coloured text: each segment is shown in one colour role,
// COLOR0 to COLOR10 (0 to 10) or the footer's (kFooterColourSlot); each
// line is 79 columns.
inline constexpr std::size_t kFooterColourSlot = 11;
struct ColouredSegment {
  std::size_t colour;
  std::string text;  // code page 437 bytes
};
struct ColouredLine {
  std::vector<ColouredSegment> segments;
  std::size_t width() const {
    std::size_t width = 0;
    for (const ColouredSegment& s : segments) width += s.text.size();
    return width;
  }
};

// The colour setting of a segment's colour role.
inline const ColourSetting& colour_of(const RunSettings& settings, std::size_t slot) {
  if (slot == kFooterColourSlot) return settings.footer_colour;
  return settings.colours[slot];
}

}  // namespace talvenor
