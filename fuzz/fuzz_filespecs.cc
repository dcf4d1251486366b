// Fuzzes the FILESPECS words' split into a subdirectory and a pattern, and
// the census's counts through it, over folders kept in memory. The first
// input line holds the words (blank-separated); every other line is a file
// "A/SUB/NAME" below drive C:. Two areas, C:\A\ and C:\A\B\, are counted,
// and each must come out as the model gives it: for every word, the part
// before its last '\' or '/' is a subdirectory of the area's directory
// (listed once for all its words, in the order the words first name it),
// the rest a pattern; each matching visible file counts once per word
// that matches it, with its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "census/area_tally.h"
#include "census/census.h"
#include "dos/console.h"
#include "dos/dos_match.h"
#include "dos/output.h"
#include "fuzz_check.h"
#include "host/host_path.h"
#include "host/storage.h"

using namespace talvenor;

namespace {

using Files = std::vector<std::pair<std::string, std::uint64_t>>;

// "/m/A//B/" and "/m/A/B" are one folder.
std::string folder_key(std::string_view path) {
  // Both storing and lookup go through this key, so a path joined with doubled or trailing
  // separators still meets the same map entry. A lone "/" is kept.
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Serves the census its folders from a map. The target fills the map first and must leave it
// unchanged while a listing is open, because each listing points into it.
class MemoryStorage final : public Storage {
 public:
  std::map<std::string, Files> folders;

  // Gives one result per path, in the order asked. A path with a host form counts as found even
  // when no folder is kept there; list() then reports kNotFound.
  std::vector<std::optional<std::string>> find(const std::vector<std::string>& dos_paths,
                                               const EnvLookup& env, WorkPool*,
                                               SlowStore&) override {
    std::vector<std::optional<std::string>> found;
    for (const std::string& path : dos_paths) found.push_back(map_dos_path(path, env));
    return found;
  }
  std::unique_ptr<FolderListing> list(const std::string& host_path) override {
    auto it = folders.find(folder_key(host_path));
    return std::make_unique<Listing>(it == folders.end() ? nullptr : &it->second);
  }
  Clock::time_point now() const override { return Clock::time_point(); }
  FolderBudget& folder_budget() override { return budget_; }

 private:
  // The cursor at_ is one past the name last returned, so keep() and facts() speak of entry at_ -
  // 1 and need a successful next() or next_with_hidden() first.
  class Listing final : public FolderListing {
   public:
    explicit Listing(const Files* files) : files_(files) {}
    const char* next() override {
      while (files_ != nullptr && at_ < files_->size()) {
        const std::string& name = (*files_)[at_++].first;
        if (name[0] != '.') return name.c_str();  // only visible names are listed
      }
      return nullptr;
    }
    const char* next_with_hidden() override {
      if (files_ == nullptr || at_ >= files_->size()) return nullptr;
      return (*files_)[at_++].first.c_str();
    }
    Status error() const override {
      return files_ == nullptr ? Status(Status::Kind::kNotFound, {}) : Status();
    }
    std::optional<FileFacts> facts() const override { return facts(keep()); }
    ScanEntry keep() const override {
      ScanEntry entry;
      entry.name = (*files_)[at_ - 1].first;
      return entry;
    }
    // Looking up by name is enough because the target stores a name once per folder. Every file
    // gets the same time, since only counts and sizes are checked.
    std::optional<FileFacts> facts(const ScanEntry& entry) const override {
      for (const auto& [name, size] : *files_) {
        if (name == entry.name) return FileFacts{size, FileTime{1700000000, 0}};
      }
      return std::nullopt;
    }
    bool on_network_file_system() const override { return false; }

   private:
    const Files* files_;
    std::size_t at_ = 0;
  };
  FolderBudget budget_{16};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\n');
  std::string_view words = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

  FileSpecList specs;
  // A blank at position 0 comes from a leading or doubled blank and adds no word. Words past the
  // capacity are dropped here, so the census and the model work from the same list.
  while (!words.empty() && specs.specs.size() < FileSpecList::kCapacity) {
    std::size_t blank = words.find(' ');
    if (blank != 0) specs.specs.emplace_back(words.substr(0, blank));
    words.remove_prefix(blank == std::string_view::npos ? words.size() : blank + 1);
  }
  if (specs.specs.empty()) return 0;

  MemoryStorage storage;
  std::size_t files = 0;
  while (!input.empty() && files < 200) {
    end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    std::size_t slash = line.rfind('/');
    // A line needs both a folder part and a name. A NUL is refused because next() hands names out
    // as C strings, which would end there while the model matches the whole name.
    if (slash == std::string_view::npos || slash + 1 == line.size() ||
        line.find('\0') != std::string_view::npos) {
      continue;
    }
    Files& folder = storage.folders[folder_key("/m/" + std::string(line.substr(0, slash)))];
    std::string name(line.substr(slash + 1));
    bool taken = false;  // a folder holds a name once
    for (const auto& file : folder) taken = taken || file.first == name;
    // The line's length serves as the file's size: A/B/X.TXT is stored in /m/A/B as X.TXT with 9
    // bytes.
    if (!taken) folder.emplace_back(name, line.size());
    ++files;
  }

  AreaTable table;
  // The second area lies inside the first, so the word B\*.TXT in area 1 reaches the same folder
  // as *.TXT in area 2, and its files count in both.
  for (const char* path : {"C:\\A\\", "C:\\A\\B\\"}) {
    AreaEntry area;
    area.number = static_cast<std::uint8_t>(table.entries.size() + 1);
    area.description = std::string(AreaEntry::kDescriptionWidth, 'x');
    area.path = path;
    table.entries.push_back(area);
  }
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", "/m"}});
  StringOutput out;
  Console console(out, {.form = ConsoleForm::kLog});
  AreaTally tally;
  gather_file_information(table, specs, env, console, tally,
                          CensusMeans{&storage, nullptr, nullptr});

  std::uint64_t all_files = 0, all_bytes = 0;
  for (std::size_t a = 0; a < table.entries.size(); ++a) {
    const AreaEntry& area = table.entries[a];
    std::vector<std::string> directories;
    std::uint64_t count = 0, bytes = 0;
    for (const std::string& word : specs.specs) {
      std::size_t cut = word.find_last_of("\\/");
      std::string sub = cut == std::string::npos ? "" : word.substr(0, cut + 1);
      std::string pattern = cut == std::string::npos ? word : word.substr(cut + 1);
      std::string directory = area.path + sub;
      if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
        directories.push_back(directory);
      }
      // The directory is already listed by now: a missing folder adds no files but still belongs
      // in the expected list.
      std::optional<std::string> host = map_dos_path(directory, env);
      auto folder = host ? storage.folders.find(folder_key(*host)) : storage.folders.end();
      if (folder == storage.folders.end()) continue;
      DosPattern match(pattern);
      for (const auto& [name, length] : folder->second) {
        // Nothing is remembered between words, so X.TXT counts twice under the words X.TXT and
        // *.TXT.
        if (name[0] == '.' || !match.matches(name)) continue;
        ++count;
        bytes += length;
      }
    }
    FUZZ_CHECK(census_directories(area, specs) == directories);
    // The tally is indexed by the area's place in the table, from 0, not by its number, which
    // starts at 1.
    FUZZ_CHECK(tally.area_files[a] == count);
    FUZZ_CHECK(tally.area_bytes[a] == bytes);
    all_files += count;
    all_bytes += bytes;
  }
  FUZZ_CHECK(tally.total_files == all_files && tally.total_bytes == all_bytes);
  return 0;
}
