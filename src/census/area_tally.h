// AreaTally: what the census found, per area and in total.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"

namespace talvenor {

// A directory of an area that could not be listed.
struct UnlistedDirectory {
  std::string dos_directory;  // as composed, with its final separator
  std::string reason;         // "not found", "drive C: is not mapped", ...
};

// A new file of an area, as the new-files bulletin shows it.
struct NewFile {
  // As the board's DOS shows it: the host name when it fits 8.3, else
  // DOSBox's short name for it; a pattern's subdirectory before it
  // (SUB\NAME.EXT).
  std::string name;
  std::string host_name;  // the host's own name, below the area's directory
  std::uint64_t size = 0;
  std::int64_t modified = 0;             // seconds since 1970
  std::vector<std::string> description;  // its lines (none without one)
  // The local date it is shown with (shown_local_date), YYYYMMDD; 0: not
  // found yet.
  std::uint32_t date = 0;
};

// A description's lines, as its area's store keeps them: joined by LF
// (a line of a description list never holds one).
class DescriptionLines {
 public:
  DescriptionLines() = default;
  // `joined` nullopt: no description; else its lines joined by LF.
  explicit DescriptionLines(std::optional<std::string_view> joined) : joined_(joined) {}
  std::size_t size() const {
    if (!joined_) return 0;
    return 1 + static_cast<std::size_t>(std::count(joined_->begin(), joined_->end(), '\n'));
  }
  bool empty() const { return !joined_; }
  std::string_view operator[](std::size_t line) const {
    std::string_view rest = *joined_;
    for (; line > 0; --line) rest.remove_prefix(rest.find('\n') + 1);
    return rest.substr(0, rest.find('\n'));
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
  }

 private:
  std::optional<std::string_view> joined_;
};

// One of an area's shown new files, read from the area's store: valid while
// the store is.
struct ShownFile {
  std::string_view name;
  std::string_view host_name;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  DescriptionLines description;
  std::uint32_t date = 0;  // as NewFile's
};

// An area's shown new files in their order, kept from the census to the
// writing in one byte store: each file a header (size, time, date and the
// lengths of what follows, each in as few bytes as it needs) and then its
// name, its host name (left out where it is the name) and its
// description's lines, joined by LF: an area's files take two
// allocations, not a few for each file.
class ShownFiles {
 public:
  void push_back(const NewFile& file);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ShownFile operator[](std::size_t i) const;
  ShownFile front() const { return (*this)[0]; }
  ShownFile back() const { return (*this)[size() - 1]; }
  // Gives back the room the store grew beyond its contents.
  void shrink_to_fit() {
    bytes_.shrink_to_fit();
    starts_.shrink_to_fit();
  }

  class Iterator {
   public:
    Iterator(const ShownFiles* files, std::size_t index, std::size_t offset)
        : files_(files), index_(index), offset_(offset) {}
    ShownFile operator*() const {
      std::size_t at = offset_;
      return files_->read(at);
    }
    Iterator& operator++() {
      files_->read(offset_);
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const ShownFiles* files_;
    std::size_t index_;
    std::size_t offset_;  // of the file in the store's bytes
  };
  Iterator begin() const { return {this, 0, 0}; }
  Iterator end() const { return {this, size(), bytes_.size()}; }

 private:
  // Every kStride-th file's start is kept; the files between are found
  // from it, each header giving the length of its file.
  static constexpr std::size_t kStride = 16;
  // The file that starts at `at`, and where the next one starts.
  ShownFile read(std::size_t& at) const;
  std::string bytes_;
  std::vector<std::uint32_t> starts_;  // an area holds at most kMostShown files
  std::size_t size_ = 0;
};

// Where an area's description list was looked for, and what came of it.
struct DescriptionListState {
  std::string dos_path;                  // empty: no list was looked for
  std::optional<std::string> host_path;  // nullopt: on a drive that cannot be reached
  bool named = false;                    // the area record named it (not the default)
  enum class Outcome { kRead, kMissing, kUnreadable } outcome = Outcome::kMissing;
  std::string reason;  // for kUnreadable: why
};

// The new files of one area: every one counted, the newest shown.
struct AreaNewFiles {
  static constexpr std::size_t kMostShown = 1000;
  ShownFiles files;         // newest first, ties by name; at most kMostShown
  std::uint64_t count = 0;  // all new files of the area
  std::uint64_t bytes = 0;
  DescriptionListState list;
};

// Counts and byte sums per area (slot i for AreaTable entry i) and in total,
// in 64 bits so that large areas are shown in full.
struct AreaTally {
  std::array<std::uint64_t, AreaTable::kCapacity> area_files{};
  std::array<std::uint64_t, AreaTable::kCapacity> area_bytes{};
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
  // Per area (slot i for entry i), the directories it could not list.
  std::vector<std::vector<UnlistedDirectory>> area_unlisted;
  // With NEWFILES: per area (slot i for entry i), its new files; empty
  // otherwise.
  std::vector<AreaNewFiles> area_new_files;
  std::uint64_t total_new_files = 0;
  std::uint64_t total_new_bytes = 0;
};

}  // namespace talvenor
