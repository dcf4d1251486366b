#include "census/census.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "census/in_order.h"
#include "dos/ascii.h"
#include "dos/dos_match.h"
#include "dos/dos_path.h"
#include "dos/shown_text.h"
#include "host/files.h"
#include "host/host_path.h"
#include "host/work_pool.h"

namespace talvenor {

namespace {

// The most threads a run takes where its calls wait for round trips.
constexpr unsigned kMostWorkers = 256;

// The name patterns that search one directory: FILESPECS words without a
// directory part search the area's own directory (`subdirectory` empty); a
// word such as SUB\*.ZIP searches SUB below it with the pattern *.ZIP.
struct SearchGroup {
  std::string subdirectory;  // DOS text, ending in its separator
  std::vector<std::string> pattern_texts;
};

// A group ready for counting.
struct Search {
  std::string subdirectory;
  DosPatternSet patterns;
};

std::vector<SearchGroup> group_patterns(const FileSpecList& file_specs) {
  std::vector<SearchGroup> groups;
  for (const std::string& word : file_specs.specs) {
    std::size_t cut = word.find_last_of("\\/");
    std::string subdirectory = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? word : word.substr(cut + 1);
    SearchGroup* group = nullptr;
    for (SearchGroup& g : groups) {
      if (g.subdirectory == subdirectory) group = &g;
    }
    if (group == nullptr) group = &groups.emplace_back(SearchGroup{subdirectory, {}});
    group->pattern_texts.push_back(pattern);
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

const char* reason_text(ListError error) {
  switch (error) {
    case ListError::kNotFound:
      return "not found";
    case ListError::kNotADirectory:
      return "not a directory";
    case ListError::kPermissionDenied:
      return "permission denied";
    case ListError::kReadError:
    case ListError::kNone:
      break;
  }
  return "read error";
}

// What one area holds: its sums and the directories that failed.
struct AreaCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::vector<UnlistedDirectory> unlisted;
};

// Watches how long the census's first calls for the size of a file take.
// On a local disk they take microseconds and the run is bound by the
// processors; on a share each is a network round trip, the threads mostly
// wait, and many more calls at once (a share answers them side by side)
// make the run as many times faster. Once the median of the first samples
// is a round trip's, `on_waiting` runs, once.
class StorageWatch {
 public:
  static constexpr std::size_t kSamplesPerArea = 8;
  static constexpr std::size_t kSamplesToDecide = 32;

  explicit StorageWatch(std::function<void()> on_waiting) : on_waiting_(std::move(on_waiting)) {}

  bool sampling() const { return sampling_.load(std::memory_order_relaxed); }

  // What `size()` gives, timed while the watch still samples.
  template <typename Size>
  std::optional<std::uint64_t> timed(const Size& size) {
    if (!sampling()) return size();
    auto start = std::chrono::steady_clock::now();
    std::optional<std::uint64_t> result = size();
    add(std::chrono::steady_clock::now() - start);
    return result;
  }

  void add(std::chrono::steady_clock::duration took) {
    bool decide = false;
    bool waiting = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!sampling_) return;
      samples_.push_back(took);
      if (samples_.size() >= kSamplesToDecide) {
        waiting = median_is_round_trip(samples_);
        sampling_ = false;
        decide = true;
      }
    }
    if (decide && waiting) on_waiting_();
  }

 private:
  std::function<void()> on_waiting_;
  std::atomic<bool> sampling_{true};
  std::mutex mutex_;
  std::vector<std::chrono::steady_clock::duration> samples_;
};

// Sizes files on other threads too, where threads are free for it: at the
// end of a run with more workers than areas left, or with fewer areas
// than processors, and on a network file system, whose calls for many
// files overlap, all through the run once its round trips are seen.
struct SpreadSizing {
  // Files sized in one piece of work: on a share few, as each costs a
  // round trip; on a local disk enough that handing over costs little
  // next to the sizing.
  static constexpr std::size_t kSmallPiece = 8;
  static constexpr std::size_t kLargePiece = 64;
  // Pieces waiting in all, at most, before a listing helps size them
  // rather than read on: what is listed and not yet sized stays small.
  static constexpr std::size_t kMostQueued = 1024;

  WorkPool* pool = nullptr;
  StorageWatch* watch = nullptr;
  bool allowed = false;               // more than one worker
  std::atomic<bool> on_share{false};  // the watch saw round trips

  // Whether the next file of `scan` goes to the pool. `network`: whether
  // the scan is on a network file system, asked once when first needed.
  // Only there do the calls of one folder overlap well: on a cold local
  // disk, which the watch takes for a share too, a folder's files on many
  // threads measured slower than one thread per folder.
  bool wanted(const DirectoryScan& scan, std::optional<bool>& network) const {
    if (!allowed) return false;
    if (on_share.load(std::memory_order_relaxed)) {
      if (!network) network = scan.on_network_file_system();
      if (*network) return true;
    }
    return pool->has_room();
  }
};

// A matching entry kept to be sized, and how many patterns it matched.
struct KeptFile {
  ScanEntry entry;
  std::uint64_t matches;
};

void add_file(AreaCount& count, std::uint64_t matches, std::uint64_t size) {
  count.files = saturating_add(count.files, matches);
  count.bytes = saturating_add(count.bytes, saturating_multiply(matches, size));
}

void add_sums(AreaCount& count, const AreaCount& part) {
  count.files = saturating_add(count.files, part.files);
  count.bytes = saturating_add(count.bytes, part.bytes);
}

// The files of one listing that other threads size.
class SpreadListing {
 public:
  SpreadListing(SpreadSizing& sizing, const DirectoryScan& scan) : sizing_(sizing), scan_(scan) {}
  SpreadListing(const SpreadListing&) = delete;
  SpreadListing& operator=(const SpreadListing&) = delete;
  ~SpreadListing() { sizing_.pool->wait(group_); }  // the scan must outlive every piece

  // The scan's current entry, matched `matches` times; `on_network`:
  // the scan is known to be on a network file system.
  void add(std::uint64_t matches, bool on_network) {
    if (piece_.empty()) {
      capacity_ = on_network ? SpreadSizing::kSmallPiece : SpreadSizing::kLargePiece;
      piece_.reserve(capacity_);
    }
    piece_.push_back({scan_.keep(), matches});
    if (piece_.size() >= capacity_) hand_over();
  }

  // Waits for every piece; the sum of their files into `count`.
  void finish(AreaCount& count) {
    if (!piece_.empty()) hand_over();
    sizing_.pool->wait(group_);
    add_sums(count, sum_);
  }

 private:
  void hand_over() {
    sizing_.pool->add(group_, [this, piece = std::move(piece_)] {
      AreaCount part;
      for (const KeptFile& file : piece) {
        std::optional<std::uint64_t> size =
            sizing_.watch->timed([&] { return scan_.regular_file_size(file.entry); });
        if (size) add_file(part, file.matches, *size);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      add_sums(sum_, part);
    });
    piece_ = {};
    sizing_.pool->run_while_queued_above(SpreadSizing::kMostQueued);
  }

  SpreadSizing& sizing_;
  const DirectoryScan& scan_;
  WorkPool::Group group_;
  std::vector<KeptFile> piece_;
  std::size_t capacity_ = SpreadSizing::kLargePiece;
  std::mutex mutex_;
  AreaCount sum_;  // of the pieces, under mutex_
};

// Lists one directory; nullopt when it could be listed to its end.
// `samples_left`: how many of this area's size calls `watch` (if any) may
// still time.
std::optional<ListError> count_directory(const std::string& host_dir, const DosPatternSet& patterns,
                                         AreaCount& count, StorageWatch* watch,
                                         std::size_t& samples_left, SpreadSizing* sizing) {
  DirectoryScan scan(host_dir);
  std::optional<SpreadListing> spread;
  std::optional<bool> network;
  while (const char* name = scan.next()) {
    std::uint64_t matches = patterns.count_matches(name);
    if (matches == 0) continue;
    if (sizing != nullptr && sizing->wanted(scan, network)) {
      if (!spread) spread.emplace(*sizing, scan);
      spread->add(matches, network.value_or(false));
      continue;
    }
    std::optional<std::uint64_t> size;
    if (watch != nullptr && samples_left > 0) {
      --samples_left;
      size = watch->timed([&] { return scan.regular_file_size(); });
    } else {
      size = scan.regular_file_size();
    }
    if (size) add_file(count, matches, *size);
  }
  if (spread) spread->finish(count);
  if (scan.error() != ListError::kNone) return scan.error();
  return std::nullopt;
}

// Lists one DOS directory for the census, found at `host_dir` (nullopt: on
// a drive that cannot be reached); the reason when it cannot be listed (to
// its end), nullopt when it can.
std::optional<std::string> list_directory(const std::string& dos_directory,
                                          const std::optional<std::string>& host_dir,
                                          const DosPatternSet& patterns, const EnvLookup& env,
                                          AreaCount& count, StorageWatch* watch = nullptr,
                                          SpreadSizing* sizing = nullptr) {
  if (!host_dir) return unmapped_drive_reason(dos_directory, env);
  std::size_t samples_left = StorageWatch::kSamplesPerArea;
  if (std::optional<ListError> error =
          count_directory(*host_dir, patterns, count, watch, samples_left, sizing)) {
    return reason_text(*error);
  }
  return std::nullopt;
}

// `host_dirs`: where each search's directory was found, in their order.
AreaCount count_area(const AreaEntry& area, const std::vector<Search>& searches,
                     const std::optional<std::string>* host_dirs, const EnvLookup& env,
                     StorageWatch* watch, SpreadSizing* sizing) {
  AreaCount count;
  for (std::size_t g = 0; g < searches.size(); ++g) {
    std::string dos_directory = area.path + searches[g].subdirectory;
    if (std::optional<std::string> reason = list_directory(
            dos_directory, host_dirs[g], searches[g].patterns, env, count, watch, sizing)) {
      count.unlisted.push_back({dos_directory, *reason});
    }
  }
  return count;
}

// Writes the progress lines and warnings of the areas in their order.
class ProgressWriter {
 public:
  explicit ProgressWriter(Console& console) : console_(console) {}

  void area_done(const AreaEntry& area, const AreaCount& count) {
    // The progress line overwrites the one before it (it ends in CR alone).
    // Where the number has fewer digits than before, blanks cover what the
    // longer line would leave standing.
    std::string label = " Area " + std::to_string(area.number) + " ";
    std::string description = shown_text(area.description);
    std::size_t length = label.size() + 3 + description.size();
    if (length < previous_length_) description.append(previous_length_ - length, ' ');
    previous_length_ = std::max(previous_length_, length);
    console_.set_colour(kYellow);
    console_.write(label);
    console_.set_colour(kLightCyan);
    console_.write(" - ");
    console_.set_colour(kCyan);
    console_.write(description + "\r");
    console_.set_colour(kLightCyan);
    for (const UnlistedDirectory& u : count.unlisted) {
      console_.warning("Warning: Area " + std::to_string(area.number) + ": cannot list " +
                       shown_text(u.dos_directory) + " (" + u.reason + ").");
      previous_length_ = 0;  // the next progress line starts on a line of its own
    }
  }

 private:
  Console& console_;
  std::size_t previous_length_ = 0;
};

}  // namespace

std::vector<std::string> census_directories(const AreaEntry& area, const FileSpecList& file_specs) {
  std::vector<std::string> directories;
  for (const SearchGroup& group : group_patterns(file_specs)) {
    directories.push_back(area.path + group.subdirectory);
  }
  return directories;
}

std::optional<std::string> unlisted_reason(const std::string& dos_directory,
                                           const std::optional<std::string>& host_directory,
                                           const EnvLookup& env) {
  // The census's own listing with no pattern: nothing is matched or sized.
  AreaCount nothing;
  return list_directory(dos_directory, host_directory, DosPatternSet({}), env, nothing);
}

void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally,
                             unsigned workers, bool fixed_workers) {
  console.write("Gathering file information...\r\n");
  console.write("Processing:\r\n");
  std::vector<Search> searches;
  for (const SearchGroup& group : group_patterns(file_specs)) {
    searches.push_back({group.subdirectory, DosPatternSet(group.pattern_texts)});
  }
  ProgressWriter progress(console);
  // Every area's path goes through the same few directories (C:\FILES\...):
  // all are found at once, each folder listed at most once for the case
  // and short-name lookups, however many areas lie below it.
  std::vector<std::string> dos_directories;
  dos_directories.reserve(table.area_count() * searches.size());
  for (std::size_t a = 0; a < table.area_count(); ++a) {
    std::vector<std::string> area_directories = census_directories(table.entries[a], file_specs);
    dos_directories.insert(dos_directories.end(), area_directories.begin(), area_directories.end());
  }
  std::vector<std::optional<std::string>> host_dirs =
      resolve_dos_paths(dos_directories, env, workers);
  // Areas are counted in any order; sums and console lines follow area
  // order, so every number of workers gives the same bytes.
  tally.area_unlisted.assign(table.area_count(), {});
  InOrder<AreaCount> in_order(table.area_count(), [&](std::size_t a, AreaCount& count) {
    tally.area_files[a] = count.files;
    tally.area_bytes[a] = count.bytes;
    tally.total_files = saturating_add(tally.total_files, count.files);
    tally.total_bytes = saturating_add(tally.total_bytes, count.bytes);
    progress.area_done(table.entries[a], count);
    tally.area_unlisted[a] = std::move(count.unlisted);
  });
  // Files go to threads that are free; once the first sizes take round
  // trips, without a number of workers asked for, the run takes as many
  // threads as such storage pays for, and on a network file system every
  // file goes to them. One thread asked for stays one.
  SpreadSizing sizing;
  StorageWatch watch([&] {
    sizing.on_share = true;
    if (!fixed_workers) sizing.pool->grow_to(kMostWorkers);
  });
  WorkPool pool(table.area_count(), [&](std::size_t a) {
    in_order.finished(a, count_area(table.entries[a], searches,
                                    host_dirs.data() + a * searches.size(), env, &watch, &sizing));
  });
  sizing.pool = &pool;
  sizing.watch = &watch;
  sizing.allowed = workers > 1 || !fixed_workers;
  pool.run(workers);
}

}  // namespace talvenor
