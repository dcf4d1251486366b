#include "census/census.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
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

namespace talvenor {

namespace {

// The name patterns that search one directory: FILESPECS words without a
// directory part search the area's own directory (`subdirectory` empty); a
// word such as SUB\*.ZIP searches SUB below it with the pattern *.ZIP.
struct Search {
  std::string subdirectory;  // DOS text, ending in its separator
  std::vector<std::string> pattern_texts;
};

std::vector<Search> group_patterns(const FileSpecList& file_specs) {
  std::vector<Search> searches;
  for (const std::string& word : file_specs.specs) {
    std::size_t cut = word.find_last_of("\\/");
    std::string subdirectory = cut == std::string::npos ? std::string() : word.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? word : word.substr(cut + 1);
    Search* search = nullptr;
    for (Search& g : searches) {
      if (g.subdirectory == subdirectory) search = &g;
    }
    if (search == nullptr) search = &searches.emplace_back(Search{subdirectory, {}});
    search->pattern_texts.push_back(pattern);
  }
  return searches;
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

void add_file(AreaCount& count, std::uint64_t matches, std::uint64_t size) {
  count.files = saturating_add(count.files, matches);
  count.bytes = saturating_add(count.bytes, saturating_multiply(matches, size));
}

void add_sums(AreaCount& count, const AreaCount& part) {
  count.files = saturating_add(count.files, part.files);
  count.bytes = saturating_add(count.bytes, part.bytes);
}

// What the listings of one census share: the storage, the run's pool and
// its judgement of the store, and what follows from them (slow_store.h).
class CensusRun {
 public:
  CensusRun(Storage& storage, WorkPool* pool, SlowStore& store)
      : storage_(storage), pool_(pool), store_(store) {}

  Storage& storage() const { return storage_; }
  WorkPool& pool() const { return *pool_; }

  // The facts `get()` gives, timed for the judgement while it is made.
  template <typename Get>
  std::optional<FileFacts> timed(const Get& get) const {
    if (!store_.sampling()) return get();
    Storage::Clock::time_point start = storage_.now();
    std::optional<FileFacts> facts = get();
    store_.add(storage_.now() - start);
    return facts;
  }

  // Whether the next file of `listing` goes to the pool. `network`: whether
  // the listing is on a network file system, asked once when first needed.
  bool spread(const FolderListing& listing, std::optional<bool>& network) const {
    if (pool_ == nullptr || pool_->ceiling() < 2) return false;
    if (store_.slow()) {
      if (!network) network = listing.on_network_file_system();
      if (*network) {
        if (!grown_.exchange(true, std::memory_order_relaxed)) {
          pool_->grow_to(store_policy::kMostWorkers);
        }
        return true;
      }
    }
    return pool_->has_room();
  }

 private:
  Storage& storage_;
  WorkPool* pool_;
  SlowStore& store_;
  mutable std::atomic<bool> grown_{false};
};

// A matching entry kept to be sized, and how many patterns it matched.
struct KeptFile {
  ScanEntry entry;
  std::uint64_t matches;
};

// The files of one listing that other threads size.
class SpreadListing {
 public:
  SpreadListing(const CensusRun& run, const FolderListing& listing)
      : run_(run), listing_(listing) {}
  SpreadListing(const SpreadListing&) = delete;
  SpreadListing& operator=(const SpreadListing&) = delete;
  ~SpreadListing() { run_.pool().wait(group_); }  // the listing must outlive every piece

  // The listing's current entry, matched `matches` times; `on_network`:
  // the listing is known to be on a network file system.
  void add(std::uint64_t matches, bool on_network) {
    if (piece_.empty()) {
      capacity_ = on_network ? store_policy::kNetworkPiece : store_policy::kLocalPiece;
      piece_.reserve(capacity_);
    }
    piece_.push_back({listing_.keep(), matches});
    if (piece_.size() >= capacity_) hand_over();
  }

  // Waits for every piece; the sum of their files into `count`.
  void finish(AreaCount& count) {
    if (!piece_.empty()) hand_over();
    run_.pool().wait(group_);
    add_sums(count, sum_);
  }

 private:
  void hand_over() {
    run_.pool().add(group_, [this, piece = std::move(piece_)] {
      AreaCount part;
      for (const KeptFile& file : piece) {
        std::optional<FileFacts> facts = run_.timed([&] { return listing_.facts(file.entry); });
        if (facts) add_file(part, file.matches, facts->size);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      add_sums(sum_, part);
    });
    piece_ = {};
    run_.pool().run_while_queued_above(store_policy::kMostQueued);
  }

  const CensusRun& run_;
  const FolderListing& listing_;
  WorkPool::Group group_;
  std::vector<KeptFile> piece_;
  std::size_t capacity_ = store_policy::kLocalPiece;
  std::mutex mutex_;
  AreaCount sum_;  // of the pieces, under mutex_
};

// Lists one directory; nullopt when it could be listed to its end. The
// listing holds a slot of the storage's folder budget while it is open.
std::optional<ListError> count_directory(const std::string& host_dir, const DosPatternSet& patterns,
                                         AreaCount& count, const CensusRun& run) {
  FolderSlot slot(run.storage().folder_budget());
  std::unique_ptr<FolderListing> listing = run.storage().list(host_dir);
  std::optional<SpreadListing> spread;
  std::optional<bool> network;
  while (const char* name = listing->next()) {
    std::uint64_t matches = patterns.count_matches(name);
    if (matches == 0) continue;
    if (run.spread(*listing, network)) {
      if (!spread) spread.emplace(run, *listing);
      spread->add(matches, network.value_or(false));
      continue;
    }
    std::optional<FileFacts> facts = run.timed([&] { return listing->facts(); });
    if (facts) add_file(count, matches, facts->size);
  }
  if (spread) spread->finish(count);
  if (listing->error() != ListError::kNone) return listing->error();
  return std::nullopt;
}

// Lists one DOS directory for the census, found at `host_dir` (nullopt: on
// a drive that cannot be reached); the reason when it cannot be listed (to
// its end), nullopt when it can.
std::optional<std::string> list_directory(const std::string& dos_directory,
                                          const std::optional<std::string>& host_dir,
                                          const DosPatternSet& patterns, const EnvLookup& env,
                                          AreaCount& count, const CensusRun& run) {
  if (!host_dir) return unmapped_drive_reason(dos_directory, env);
  if (std::optional<ListError> error = count_directory(*host_dir, patterns, count, run)) {
    return reason_text(*error);
  }
  return std::nullopt;
}

// `host_dirs`: where each search's directory was found, in their order.
AreaCount count_area(const AreaEntry& area, const std::vector<Search>& searches,
                     const std::vector<DosPatternSet>& patterns,
                     const std::optional<std::string>* host_dirs, const EnvLookup& env,
                     const CensusRun& run) {
  AreaCount count;
  for (std::size_t g = 0; g < searches.size(); ++g) {
    std::string dos_directory = area.path + searches[g].subdirectory;
    if (std::optional<std::string> reason =
            list_directory(dos_directory, host_dirs[g], patterns[g], env, count, run)) {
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
  for (const Search& search : group_patterns(file_specs)) {
    directories.push_back(area.path + search.subdirectory);
  }
  return directories;
}

AreaDirectories find_area_directories(const AreaTable& table, const FileSpecList& file_specs,
                                      const EnvLookup& env, const CensusMeans& means) {
  AreaDirectories found;
  std::vector<Search> searches = group_patterns(file_specs);
  found.per_area = searches.size();
  found.dos.reserve(table.area_count() * searches.size());
  for (std::size_t a = 0; a < table.area_count(); ++a) {
    for (const Search& search : searches) {
      found.dos.push_back(table.entries[a].path + search.subdirectory);
    }
  }
  SlowStore own_store;
  Storage& storage = means.storage != nullptr ? *means.storage : host_storage();
  found.host =
      storage.find(found.dos, env, means.pool, means.store != nullptr ? *means.store : own_store);
  return found;
}

std::optional<std::string> unlisted_reason(const std::string& dos_directory,
                                           const std::optional<std::string>& host_directory,
                                           const EnvLookup& env) {
  // The census's own listing with no pattern: nothing is matched or sized.
  AreaCount nothing;
  SlowStore store;
  CensusRun run(host_storage(), nullptr, store);
  return list_directory(dos_directory, host_directory, DosPatternSet({}), env, nothing, run);
}

void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally,
                             const CensusMeans& means) {
  console.write("Gathering file information...\r\n");
  console.write("Processing:\r\n");
  std::vector<Search> searches = group_patterns(file_specs);
  std::vector<DosPatternSet> patterns;
  patterns.reserve(searches.size());
  for (const Search& search : searches) patterns.emplace_back(search.pattern_texts);
  std::optional<WorkPool> own_pool;
  WorkPool& pool = means.pool != nullptr ? *means.pool : own_pool.emplace(1, 1);
  SlowStore own_store;
  CensusMeans used{means.storage != nullptr ? means.storage : &host_storage(), &pool,
                   means.store != nullptr ? means.store : &own_store};
  AreaDirectories directories = find_area_directories(table, file_specs, env, used);
  ProgressWriter progress(console);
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
  CensusRun run(*used.storage, &pool, *used.store);
  pool.run(table.area_count(), [&](std::size_t a) {
    in_order.finished(a, count_area(table.entries[a], searches, patterns,
                                    directories.host.data() + a * searches.size(), env, run));
  });
}

}  // namespace talvenor
