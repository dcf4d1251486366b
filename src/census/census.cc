#include "census/census.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos_match.h"
#include "platform/dos_path.h"
#include "platform/files.h"

namespace talvenor {

namespace {

// The name patterns that search one directory: file specs without a
// directory part search the area's own directory (`subdirectory` empty); a
// file spec such as SUB\*.ZIP searches SUB below it with the pattern *.ZIP.
struct SearchGroup {
  std::string subdirectory;  // DOS text, ending in its separator
  std::vector<DosPattern> patterns;
};

std::vector<SearchGroup> group_file_specs(const FileSpecList& file_specs) {
  std::vector<SearchGroup> groups;
  for (const std::string& file_spec : file_specs.specs) {
    std::size_t cut = file_spec.find_last_of("\\/");
    std::string subdirectory =
        cut == std::string::npos ? std::string() : file_spec.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? file_spec : file_spec.substr(cut + 1);
    SearchGroup* group = nullptr;
    for (SearchGroup& g : groups) {
      if (g.subdirectory == subdirectory) group = &g;
    }
    if (group == nullptr) group = &groups.emplace_back(SearchGroup{subdirectory, {}});
    group->patterns.emplace_back(pattern);
  }
  return groups;
}

// Sums that stay at 2^64-1 rather than wrap: a wrapped total would be a
// plainly wrong bulletin.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

void count_directory(const std::string& host_dir, const std::vector<DosPattern>& patterns,
                     std::uint64_t& files, std::uint64_t& bytes) {
  DirectoryScan scan(host_dir);
  while (const char* name = scan.next()) {
    std::string_view entry(name);
    DosKey key = DosKey::of(entry);
    std::uint64_t matches = 0;
    for (const DosPattern& pattern : patterns) matches += pattern.matches(key, entry) ? 1 : 0;
    if (matches == 0) continue;
    if (std::optional<std::uint64_t> size = scan.regular_file_size()) {
      files = saturating_add(files, matches);
      bytes = saturating_add(bytes, saturating_multiply(matches, *size));
    }
  }
}

}  // namespace

void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally) {
  console.write("Gathering file information...\r\n");
  console.write("Processing:\r\n");
  const std::vector<SearchGroup> groups = group_file_specs(file_specs);
  std::size_t previous_length = 0;
  for (std::size_t a = 0; a < table.area_count(); ++a) {
    const AreaEntry& area = table.entries[a];
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    for (const SearchGroup& group : groups) {
      std::optional<std::string> dir = resolve_dos_path(area.path + group.subdirectory, env);
      if (dir) count_directory(*dir, group.patterns, files, bytes);
    }
    tally.area_files[a] = files;
    tally.area_bytes[a] = bytes;
    tally.total_files = saturating_add(tally.total_files, files);
    tally.total_bytes = saturating_add(tally.total_bytes, bytes);

    // The progress line overwrites the one before it (it ends in CR alone).
    // Where the number has fewer digits than before, blanks cover what the
    // longer line would leave standing.
    std::string label = " Area " + std::to_string(area.number) + " ";
    std::string description = area.description;
    std::size_t length = label.size() + 3 + description.size();
    if (length < previous_length) description.append(previous_length - length, ' ');
    previous_length = std::max(previous_length, length);
    console.set_colour(kYellow);
    console.write(label);
    console.set_colour(kLightCyan);
    console.write(" - ");
    console.set_colour(kCyan);
    console.write(description + "\r");
    console.set_colour(kLightCyan);
  }
}

}  // namespace talvenor
