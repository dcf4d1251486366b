// The two bulletins: plain (.ASC) and ANSI colour (.ANS), same content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "common/exit_code.h"
#include "control/run_settings.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor {

// What both bulletins show. The references must outlive the value.
struct BulletinData {
  const RunSettings& settings;
  const AreaTable& table;
  const AreaTally& tally;
  std::string timestamp_text;
  std::string timestamp_iso8601 = {};  // the same instant, for the census record
};

inline constexpr std::size_t kLineWidth = 79;
inline constexpr char kFooterStart[] = "   Created by Talvenor v1.0";
inline constexpr char kMakersNotice[] = "(c) 2026 The Talvenor Developers";

// The whole file, with CR LF line ends.
std::string compose_plain_bulletin(const BulletinData& data);
std::string compose_ansi_bulletin(const BulletinData& data);

// The ANSI bulletin as coloured text, for writers other than the ANSI one:
// each segment is shown in one colour role, COLOR0 to COLOR10 (0 to 10) or
// the footer's (kFooterColourSlot); each line is 79 columns.
inline constexpr std::size_t kFooterColourSlot = 11;
struct ColouredSegment {
  std::size_t colour;
  std::string text;  // code page 437 bytes
};
struct ColouredLine {
  std::vector<ColouredSegment> segments;
  std::size_t width() const;
};
std::vector<ColouredLine> coloured_bulletin_lines(const BulletinData& data);

// The colour setting of a segment's colour role.
inline const ColourSetting& colour_of(const RunSettings& settings, std::size_t slot) {
  if (slot == kFooterColourSlot) return settings.footer_colour;
  return settings.colours[slot];
}

// Write `bulletin_path` followed by ".ASC" or ".ANS", replacing an existing
// file only once the new one is complete. Fail with "Open error on %s." or
// "Write error on %s." on standard output and exit code 3. `writer` holds
// the lock of the folder written last, so that both bulletins of one folder
// are written under one hold of it.
StageResult write_plain_bulletin(const BulletinData& data, const EnvLookup& env,
                                 FileWriter& writer);
StageResult write_ansi_bulletin(const BulletinData& data, const EnvLookup& env, FileWriter& writer);

}  // namespace talvenor
