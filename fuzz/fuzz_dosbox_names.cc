// Fuzzes DOSBox's naming of a folder's entries, whose names come from
// whoever may create files there: the input is one host name per line (no
// NUL or slash, as no host name holds them), in listing order. Properties:
// every DOS name has at most 12 characters; an alias has the alias form
// and fits 8.3; a name that fits 8.3, holds no blank and that no earlier
// entry shows keeps its upper-cased self; every name shown finds an entry
// shown under it (but one still ending in a dot); a lone short name is
// found as itself.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dos/ascii.h"
#include "dos/dosbox_names.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

// A name DOS could hold as it is: base of 1 to 8, at most one dot, an
// extension of at most 3, no blank, and not only dots.
bool fits_8_3(std::string_view name) {
  if (name.find(' ') != std::string_view::npos || name.empty() || name[0] == '.') return false;
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() <= 8;
  std::string_view ext = name.substr(dot + 1);
  return dot <= 8 && ext.size() <= 3 && ext.find('.') == std::string_view::npos && !ext.empty();
}

// The sets below are hashed: with sorted ones, their compares of names
// took a fifth of each run.
struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    std::hash<std::string_view> hash;
    return hash(p.first) * 31 + hash(p.second);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size() && names.size() < 4096) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string name(text.substr(pos, end - pos));
    pos = end + 1;
    if (name.empty() || name.find('\0') != std::string::npos ||
        name.find('/') != std::string::npos) {
      continue;
    }
    names.push_back(std::move(name));
  }

  DosboxFolderNames folder;
  std::unordered_set<std::string> shown;
  shown.reserve(names.size());
  for (const std::string& name : names) {
    std::string upper = ascii_upper(name);
    bool plain = fits_8_3(name) && shown.count(upper) == 0;
    folder.add(name);
    std::string dos(folder.dos_name(folder.size() - 1));
    if (plain) FUZZ_CHECK(dos == upper);
    // Any other name than the upper-cased one (less a trailing dot) is an
    // alias.
    if (dos != upper && dos + "." != upper) FUZZ_CHECK(has_alias_form(dos));
    FUZZ_CHECK(dos.size() <= 12);
    shown.insert(dos);
  }
  folder.finish();
  std::unordered_set<std::pair<std::string_view, std::string_view>, PairHash> entries;
  entries.reserve(folder.size());
  for (std::size_t j = 0; j < folder.size(); ++j) entries.emplace(names[j], folder.dos_name(j));
  for (std::size_t i = 0; i < folder.size(); ++i) {
    // A name still ending in a dot ("A.." shown as A.) is looked up without
    // it, by DOSBox as here: it may find nothing.
    if (folder.dos_name(i).back() == '.') continue;
    std::optional<std::string_view> host = folder.find(folder.dos_name(i));
    FUZZ_CHECK(host.has_value());
    FUZZ_CHECK(entries.count({*host, folder.dos_name(i)}) == 1);
  }
  if (names.size() == 1 && fits_8_3(names[0])) {
    FUZZ_CHECK(folder.find(names[0]).value_or("") == names[0]);
  }
  return 0;
}
