// Fuzzes DOSBox's naming on small folders, for depth: the input is at most
// 24 host names, one per line, each cut at 20 bytes (no NUL or slash), in
// listing order. Property: every entry gets the name that DOSBox's own
// step-by-step walk of its alias list gives (testing::StepByStepNames),
// and every name shown, and every input line taken as a DOS name, finds
// the same entry in both; and names_of() gives the last entry, and every
// other entry, the names the whole folder gives them. fuzz_dosbox_names
// takes whole folders; this one
// runs fast enough for hundreds of millions of inputs.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dosbox_names.h"
#include "dosbox_names_model.h"
#include "fuzz_check.h"

using namespace talvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kNames = 24;
  constexpr std::size_t kLength = 20;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size() && names.size() < kNames) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string name(text.substr(pos, std::min(end - pos, kLength)));
    pos = end + 1;
    if (name.empty() || name.find('\0') != std::string::npos ||
        name.find('/') != std::string::npos) {
      continue;
    }
    names.push_back(std::move(name));
  }
  DosboxFolderNames folder;
  testing::StepByStepNames model;
  for (const std::string& name : names) {
    folder.add(name);
    model.add(name);
    FUZZ_CHECK(folder.dos_name(folder.size() - 1) == model.dos_name(folder.size() - 1));
  }
  folder.finish();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string dos(folder.dos_name(i));
    std::optional<std::string_view> found = folder.find(dos);
    std::optional<std::string> expected = model.find(dos);
    FUZZ_CHECK(found.has_value() == expected.has_value());
    FUZZ_CHECK(!found || *found == *expected);
    found = folder.find(names[i]);
    expected = model.find(names[i]);
    FUZZ_CHECK(found.has_value() == expected.has_value());
    FUZZ_CHECK(!found || *found == *expected);
  }
  // names_of() against the whole naming, on a folder's listing: each
  // name once.
  std::vector<std::string_view> listing;
  std::set<std::string_view> listed;
  for (const std::string& name : names) {
    if (listed.insert(name).second) listing.push_back(name);
  }
  if (!listing.empty()) {
    DosboxFolderNames whole;
    for (std::string_view name : listing) whole.add(name);
    std::vector<std::size_t> last = {listing.size() - 1};
    std::vector<std::size_t> alternate;
    for (std::size_t i = listing.size() % 2; i < listing.size(); i += 2) alternate.push_back(i);
    for (const std::vector<std::size_t>& wanted : {last, alternate}) {
      std::vector<std::string> got = DosboxFolderNames::names_of(listing, wanted);
      FUZZ_CHECK(got.size() == wanted.size());
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        FUZZ_CHECK(got[i] == whole.dos_name(wanted[i]));
      }
    }
  }
  return 0;
}
