// Fuzzes the look-up of DOS path components among a folder's entries
// (FolderEntryFinder) against its two rules applied by hand: the input is
// one name per line, in listing order, a line starting with '?' naming a
// component to look up instead of an entry. A component names the first
// entry in byte order equal to it ignoring the case of a to z; without
// one, a component of an alias's form names what DOSBox's own naming of
// every entry (DosboxFolderNames) finds under it; else nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii.h"
#include "dos/dosbox_names.h"
#include "fuzz_check.h"

using namespace talvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> entries;
  std::vector<std::string> components;
  while (!input.empty() && entries.size() < 200) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    // No host name holds a NUL or a slash, nor is empty.
    if (line.empty() || line.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      continue;
    }
    if (line[0] == '?') {
      components.emplace_back(line.substr(1));
    } else {
      entries.emplace_back(line);
    }
  }
  if (components.empty()) return 0;

  FolderEntryFinder finder(components);
  for (const std::string& e : entries) finder.see(e);
  // DOSBox's naming of the folder, only where a component has an alias's
  // form (else the model never asks it): it costs more than the rest.
  DosboxFolderNames names;
  if (std::any_of(components.begin(), components.end(),
                  [](const std::string& c) { return has_alias_form(c); })) {
    for (const std::string& e : entries) names.add(e);
  }
  names.finish();
  for (const std::string& c : components) {
    std::optional<std::string> expected;
    for (const std::string& e : entries) {
      if (equal_ignoring_case(e, c) && (!expected || e < *expected)) expected = e;
    }
    if (!expected && has_alias_form(c)) {
      if (std::optional<std::string_view> shown = names.find(c)) expected = std::string(*shown);
    }
    FUZZ_CHECK(finder.found(c) == expected);
  }
  // One component alone is found the same way.
  FolderEntryFinder alone(components.back());
  for (const std::string& e : entries) alone.see(e);
  FUZZ_CHECK(alone.found() == finder.found(components.back()));
  return 0;
}
