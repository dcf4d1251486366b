// Texts and fields shared by the plain and the ANSI bulletin writers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin.h"
#include "common/exit_code.h"
#include "dos/environment.h"
#include "host/file_replace.h"

namespace talvenor::bulletin_parts {

inline constexpr std::string_view kRuleLine =
    " ==============================================================================";
inline constexpr std::string_view kTimestampLabel = "File Areas Statistics Last Updated: ";
inline constexpr std::string_view kColumnHeader =
    "   Area Description                       Files          Bytes       Percent ";

// The page, top to bottom: the one description that the plain and the ANSI
// writer render (and, through the ANSI cells, the web page).
enum class PageLine { kRule, kTitle, kTimestamp, kTotals, kBlank, kHeader, kAreaRows, kFooter };
inline constexpr PageLine kPageLayout[] = {
    PageLine::kRule,     PageLine::kTitle, PageLine::kTimestamp, PageLine::kRule,
    PageLine::kTotals,   PageLine::kBlank, PageLine::kHeader,    PageLine::kBlank,
    PageLine::kAreaRows, PageLine::kRule,  PageLine::kFooter,
};

// Blanks before and after a centred text of `length` characters in a line
// of 79: `before` + length + `after` is 79 (or the text alone when longer).
struct Margins {
  std::size_t before;
  std::size_t after;
};
// The plain bulletin puts the smaller margin first.
Margins plain_margins(std::size_t length);
// The ANSI bulletin puts the larger margin first.
Margins ansi_margins(std::size_t length);

// The four fields of an area's row.
struct RowFields {
  std::string description;  // blank and the 35-character description
  std::string files;        // blank and the count in 10 columns
  std::string bytes;        // blank and the sum in 17 columns
  std::string percent;      // "      %5.2f" of the area's share of all files
};
RowFields row_fields(const BulletinData& data, std::size_t area);

// "%d Areas containing %s files occupying %s bytes" filled in.
std::string plain_totals_text(const BulletinData& data);

std::string footer_text();

// Where the output file `dos_name` goes: its host path, or why it can go
// nowhere.
struct OutputPlace {
  std::optional<std::string> host;
  bool names_no_file = false;   // an empty name, or a wildcard in it
  std::string unmapped_reason;  // otherwise, without a host path: its drive
};
OutputPlace place_output(const std::string& dos_name, const EnvLookup& env);

// Before the first file of the run is written: waits while another program
// holds any of them open (FileWriter::wait_until_replaceable), so that the
// run writes all of them or none. "Open error on %s." for the first still
// held when the wait is up. A name that names no file or no reachable
// place is passed over here: its own write reports it.
StageResult wait_for_bulletin_files(const RunSettings& settings, const EnvLookup& env,
                                    FileWriter& writer);

// Writes a composed bulletin to `dos_name` through the DOS path layer.
StageResult write_bulletin_file(const std::string& dos_name, const std::string& contents,
                                const EnvLookup& env, FileWriter& writer);
// The same for a bulletin composed while it is written (FileWriter's
// streamed replace): the same messages, the same old file kept on failure.
StageResult write_bulletin_file(const std::string& dos_name, const FileComposer& compose,
                                const EnvLookup& env, FileWriter& writer);

}  // namespace talvenor::bulletin_parts
