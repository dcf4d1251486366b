#include "census/census.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "census/description_list.h"
#include "census/in_order.h"
#include "common/run_instant.h"
#include "dos/ascii.h"
#include "dos/dos_match.h"
#include "dos/dos_path.h"
#include "dos/dosbox_names.h"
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

// What one area holds: its sums and the directories that failed.
struct AreaCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::vector<UnlistedDirectory> unlisted;
  std::optional<AreaNewFiles> new_files;  // with NEWFILES
  std::vector<NewFile> new_candidates;    // with NEWFILES, while the area is counted
};

// The order of the new-files bulletin: newest first (a time after the
// run's instant as the instant), ties by name in byte order.
struct NewestFirst {
  std::int64_t instant;
  bool operator()(const NewFile& a, const NewFile& b) const {
    std::int64_t ta = std::min(a.modified, instant);
    std::int64_t tb = std::min(b.modified, instant);
    if (ta != tb) return ta > tb;
    return a.name < b.name;
  }
};

// Keeps the newest kMostShown of `files` once they are twice as many, so
// that an area of many new files never holds more than that.
void keep_newest(std::vector<NewFile>& files, std::int64_t instant, bool all_done) {
  constexpr std::size_t kShown = AreaNewFiles::kMostShown;
  if (!all_done && files.size() < 2 * kShown) return;
  NewestFirst order{instant};
  if (files.size() > kShown) {
    std::nth_element(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(kShown) - 1,
                     files.end(), order);
    files.resize(kShown);
  }
  if (all_done) std::sort(files.begin(), files.end(), order);
}

// The new files of one folder while it is listed: the names DOSBox gives
// short names, in the listing's order (each alias's number depends on
// those before it), and the matching files modified in the window.
class FolderNewFiles {
 public:
  explicit FolderNewFiles(const NewFilesQuery& query, bool own_directory)
      : query_(query), own_directory_(own_directory) {}

  // The listing's next entry, hidden ones too (DOSBox names every entry,
  // and an alias's number counts those before it); its place in the
  // listing.
  std::size_t see(const char* name) {
    std::string_view entry(name);  // its length found once
    if (own_directory_) keep_first_case_match(list_name_, entry, kDefaultListName);
    names_.add(entry);
    return names_.size() - 1;
  }

  // A matching file, entry `index`, with its facts; any thread.
  void offer(std::size_t index, std::string_view host, const std::optional<FileFacts>& facts) {
    if (!facts || !facts->modified) return;
    const FileTime& t = *facts->modified;
    if (t.seconds < query_.since || (t.seconds == query_.since && t.nanoseconds == 0)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    found_.push_back({index, std::string(host), facts->size, t.seconds});
  }

  // The folder's new files, named as DOS shows them behind `subdirectory`:
  // all of them counted, and those that may be among the area's shown
  // files kept.
  void finish(const std::string& subdirectory, AreaNewFiles& area, std::vector<NewFile>& files) {
    for (const Found& f : found_) {
      area.count = saturating_add(area.count, 1);
      area.bytes = saturating_add(area.bytes, f.size);
    }
    keep_candidates();
    // DOSBox's names of the files, from the folder's names that can bear
    // on theirs: a name that fits 8.3 is an alias too where another one
    // before it differs from it only in case.
    std::vector<std::size_t> wanted;
    for (const Found& f : found_) wanted.push_back(f.index);
    std::vector<std::string> dos_names;
    if (!wanted.empty()) dos_names = DosboxFolderNames::names_of(names_, wanted);
    names_ = {};
    for (std::size_t i = 0; i < found_.size(); ++i) {
      Found& f = found_[i];
      files.push_back({subdirectory + dos_names[i], std::move(f.host), f.size, f.modified, {}});
    }
    found_ = {};
    keep_newest(files, query_.instant, false);
  }

  // The host name of the area's FILES.BBS, as the listing of the area's
  // own directory saw it.
  const std::optional<std::string>& list_name() const { return list_name_; }

 private:
  struct Found {
    std::size_t index;
    std::string host;
    std::uint64_t size;
    std::int64_t modified;
  };

  // Drops the files that cannot be among the newest kMostShown of the
  // folder, before they are named: those older than the kMostShown-th
  // newest time (a time after the instant as the instant). The files of
  // that very time stay, as the names decide among them.
  void keep_candidates() {
    constexpr std::size_t kShown = AreaNewFiles::kMostShown;
    if (found_.size() <= kShown) return;
    std::int64_t instant = query_.instant;
    auto newer = [instant](const Found& a, const Found& b) {
      return std::min(a.modified, instant) > std::min(b.modified, instant);
    };
    auto nth = found_.begin() + static_cast<std::ptrdiff_t>(kShown) - 1;
    std::nth_element(found_.begin(), nth, found_.end(), newer);
    std::int64_t oldest_kept = std::min(nth->modified, instant);
    auto end = std::partition(nth + 1, found_.end(), [&](const Found& f) {
      return std::min(f.modified, instant) >= oldest_kept;
    });
    found_.erase(end, found_.end());
  }
  const NewFilesQuery& query_;
  bool own_directory_;
  ListedNames names_;
  std::optional<std::string> list_name_;
  std::mutex mutex_;
  std::vector<Found> found_;  // under mutex_ while the listing is spread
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
    if (!store_.sampling()) {
      if (!grown_.load(std::memory_order_relaxed)) return get();
      // On a share the answers' times judge the pool's growth.
      WorkPool::Step step(*pool_);
      return get();
    }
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
        if (pool_->has_room()) return true;
        pool_->keep_up();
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

// A matching entry kept to be sized, how many patterns it matched, and
// its place in the listing.
struct KeptFile {
  ScanEntry entry;
  std::uint64_t matches;
  std::size_t index;
};

// The files of one listing that other threads size.
class SpreadListing {
 public:
  SpreadListing(const CensusRun& run, const FolderListing& listing, FolderNewFiles* new_files)
      : run_(run), listing_(listing), new_files_(new_files) {}
  SpreadListing(const SpreadListing&) = delete;
  SpreadListing& operator=(const SpreadListing&) = delete;
  ~SpreadListing() { run_.pool().wait(group_); }  // the listing must outlive every piece

  // The listing's current entry, matched `matches` times; `on_network`:
  // the listing is known to be on a network file system.
  void add(std::uint64_t matches, bool on_network, std::size_t index) {
    if (piece_.empty()) {
      capacity_ = on_network ? store_policy::kNetworkPiece : store_policy::kLocalPiece;
      piece_.reserve(capacity_);
    }
    piece_.push_back({listing_.keep(), matches, index});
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
        if (new_files_ != nullptr) new_files_->offer(file.index, file.entry.name, facts);
      }
      std::lock_guard<std::mutex> lock(mutex_);
      add_sums(sum_, part);
    });
    piece_ = {};
    run_.pool().run_while_queued_above(store_policy::kMostQueued);
  }

  const CensusRun& run_;
  const FolderListing& listing_;
  FolderNewFiles* new_files_;
  WorkPool::Group group_;
  std::vector<KeptFile> piece_;
  std::size_t capacity_ = store_policy::kLocalPiece;
  std::mutex mutex_;
  AreaCount sum_;  // of the pieces, under mutex_
};

// Lists one directory: success when it could be listed to its end. The
// listing holds a slot of the storage's folder budget while it is open.
// `new_files`, with NEWFILES: where the folder's new files go.
Status count_directory(const std::string& host_dir, const DosPatternSet& patterns, AreaCount& count,
                       const CensusRun& run, FolderNewFiles* new_files) {
  FolderSlot slot(run.storage().folder_budget());
  std::unique_ptr<FolderListing> listing = run.storage().list(host_dir);
  std::optional<SpreadListing> spread;
  std::optional<bool> network;
  auto next = [&] { return new_files != nullptr ? listing->next_with_hidden() : listing->next(); };
  while (const char* name = next()) {
    std::size_t index = new_files != nullptr ? new_files->see(name) : 0;
    if (name[0] == '.') continue;  // hidden: named by DOSBox, never counted
    std::uint64_t matches = patterns.count_matches(name);
    if (matches == 0) continue;
    if (run.spread(*listing, network)) {
      if (!spread) spread.emplace(run, *listing, new_files);
      spread->add(matches, network.value_or(false), index);
      continue;
    }
    std::optional<FileFacts> facts = run.timed([&] { return listing->facts(); });
    if (facts) add_file(count, matches, facts->size);
    if (new_files != nullptr) new_files->offer(index, name, facts);
  }
  if (spread) spread->finish(count);
  return listing->error();
}

// Lists one DOS directory for the census, found at `host_dir` (nullopt: on
// a drive that cannot be reached): success when it could be listed to its
// end.
Status list_directory(const std::string& dos_directory, const std::optional<std::string>& host_dir,
                      const DosPatternSet& patterns, const EnvLookup& env, AreaCount& count,
                      const CensusRun& run, FolderNewFiles* new_files = nullptr) {
  if (!host_dir) return {Status::Kind::kNotFound, unmapped_drive_reason(dos_directory, env)};
  return count_directory(*host_dir, patterns, count, run, new_files);
}

// How much of a description list is read, at most.
constexpr std::uint64_t kLargestList = std::uint64_t{64} << 20;

// Gives the new files their descriptions: a file line's name matches a
// file by its host name or the name DOS shows (a DOSBox short name
// included), letters a to z in either case; the first file line of a
// name wins.
class DescriptionMatcher : public DescriptionSink {
 public:
  explicit DescriptionMatcher(std::vector<NewFile>& files) : files_(files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& shown = files[i].name;
      std::string dos = shown.substr(shown.find_last_of('\\') + 1);
      std::string host = ascii_upper(files[i].host_name);
      by_name_[dos].push_back(i);
      if (host != dos) by_name_[host].push_back(i);
    }
    described_.assign(files.size(), false);
    undescribed_ = files.size();
    std::size_t bits = 64;
    while (bits < 16 * by_name_.size()) bits *= 2;
    filter_.assign(bits / 64, 0);
    for (const auto& [name, indices] : by_name_) {
      std::uint64_t h = folded_hash(name) & (bits - 1);
      filter_[h / 64] |= std::uint64_t{1} << (h % 64);
    }
  }

  // Whether nothing further in the list can change a description: every
  // file has its file line, and the continuations of the last one have
  // ended (a file line came after it, or the most it may have came).
  bool all_described() const {
    return undescribed_ == 0 &&
           (current_.empty() || continuations_ >= DescriptionListReader::kMostContinuations);
  }

  bool wants(std::string_view name) override {
    current_.clear();
    std::uint64_t h = folded_hash(name) & (filter_.size() * 64 - 1);
    if ((filter_[h / 64] >> (h % 64) & 1) == 0) return false;
    auto it = by_name_.find(ascii_upper(name));
    if (it == by_name_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](std::size_t i) { return !described_[i]; });
  }

  bool file_line(std::string_view name, std::string_view first_line) override {
    current_.clear();
    continuations_ = 0;
    auto it = by_name_.find(ascii_upper(name));
    if (it == by_name_.end()) return false;
    for (std::size_t i : it->second) {
      if (described_[i]) continue;
      described_[i] = true;
      --undescribed_;
      files_[i].description.assign(1, std::string(first_line));
      current_.push_back(i);
    }
    return !current_.empty();
  }
  void continuation(std::string_view text) override {
    ++continuations_;
    for (std::size_t i : current_) files_[i].description.emplace_back(text);
  }

 private:
  // Up to eight bytes of a name from `at` (the rest zero), a to z
  // upper-cased all at once.
  static std::uint64_t upper_word(const char* at, std::size_t count) {
    std::uint64_t x = 0;
    std::memcpy(&x, at, count);
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::uint64_t low = x & (kOnes * 0x7f);
    // Each byte's high bit: at least 'a', and at least one past 'z'.
    std::uint64_t from_a = low + kOnes * (0x80 - 'a');
    std::uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
    std::uint64_t letters = (from_a ^ past_z) & ~x & (kOnes * 0x80);
    return x - (letters >> 2);
  }
  // A hash of the name's first and last eight bytes and its length, a to z
  // in either case alike: all that the filter needs, at a few operations
  // a line (most lines of a list stop at it).
  static std::uint64_t folded_hash(std::string_view name) {
    std::size_t n = name.size();
    std::uint64_t first = upper_word(name.data(), std::min<std::size_t>(n, 8));
    std::uint64_t last = n > 8 ? upper_word(name.data() + n - 8, 8) : 0;
    std::uint64_t h = first * 0x9e3779b97f4a7c15ULL ^ (last + n) * 0xc2b2ae3d27d4eb4fULL;
    h ^= h >> 29;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ h >> 32;
  }

  std::vector<NewFile>& files_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name_;
  // A bit for each hash of by_name_'s names, at most one in sixteen set:
  // most file lines of a list name no new file and stop at it.
  std::vector<std::uint64_t> filter_;
  std::vector<bool> described_;
  std::size_t undescribed_ = 0;
  std::vector<std::size_t> current_;  // the files of the last file line, while it may go on
  std::size_t continuations_ = 0;     // handed on for it so far
};

// What the census says of a description list that cannot be read: the
// kind's own words for a missing one, one the run may not read, one that is
// no file and one that belongs to another user; "read error" for the rest.
const char* list_reason(Status::Kind kind) {
  switch (kind) {
    case Status::Kind::kNotFound:
    case Status::Kind::kNotADirectory:
      return "not found";
    case Status::Kind::kPermissionDenied:
      return "permission denied";
    case Status::Kind::kIsADirectory:
    case Status::Kind::kNotARegularFile:
      return "not a regular file";
    case Status::Kind::kForeign:
      return "belongs to another user";
    default:
      return "read error";
  }
}

// Finds and opens an area's description list, as every input is opened
// (no device, no waiting, only root's own files in a run that stays
// root). `default_list`, when the area's own directory was listed: the
// host path of the FILES.BBS that listing saw (nullopt: none).
DescriptionListState open_list(const AreaEntry& area, const EnvLookup& env,
                               const std::optional<std::optional<std::string>>& default_list,
                               InputFile& file) {
  using Outcome = DescriptionListState::Outcome;
  DescriptionListState state;
  state.dos_path = area.list_path;
  state.named = area.list_named;
  if (!area.list_named && default_list && !*default_list) {
    state.outcome = Outcome::kMissing;
    state.reason = "not found";
    return state;
  }
  state.host_path =
      !area.list_named && default_list ? *default_list : resolve_dos_path(area.list_path, env);
  if (!state.host_path) {
    state.outcome = Outcome::kUnreadable;
    state.reason = unmapped_drive_reason(area.list_path, env);
    return state;
  }
  Status opened = file.open(*state.host_path, InputFile::Owners::kRootOnly);
  if (opened.ok()) {
    state.outcome = Outcome::kRead;
    return state;
  }
  bool missing =
      opened.kind() == Status::Kind::kNotFound || opened.kind() == Status::Kind::kNotADirectory;
  state.outcome = missing ? Outcome::kMissing : Outcome::kUnreadable;
  state.reason = list_reason(opened.kind());
  return state;
}

// Reads the area's list for its new `files` (when there are any), up to
// the size it had when opened and at most 64 MiB, in pieces, and no
// further than the piece after which every file has its description (a
// list that names the newest files first is read no further than them).
DescriptionListState read_descriptions(
    const AreaEntry& area, const EnvLookup& env,
    const std::optional<std::optional<std::string>>& default_list, std::vector<NewFile>& files) {
  InputFile file;
  DescriptionListState state = open_list(area, env, default_list, file);
  if (state.outcome != DescriptionListState::Outcome::kRead || files.empty()) return state;
  DescriptionMatcher matcher(files);
  DescriptionListReader reader(matcher);
  std::uint64_t left = std::min(file.size_at_open(), kLargestList);
  std::vector<char> buffer(std::size_t{64} << 10);
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    std::optional<std::size_t> n = file.read_some({buffer.data(), want});
    if (!n) {
      // A list that cannot be read to its end describes nothing.
      for (NewFile& f : files) f.description.clear();
      state.outcome = DescriptionListState::Outcome::kUnreadable;
      state.reason = "read error";
      return state;
    }
    if (*n == 0) break;
    left -= *n;
    if (!reader.feed({buffer.data(), *n})) break;
    // The rest of the list changes no description: the reader's partial
    // last line is one that no file wants.
    if (matcher.all_described()) return state;
  }
  reader.finish();
  return state;
}

// `host_dirs`: where each search's directory was found, in their order.
AreaCount count_area(const AreaEntry& area, const std::vector<Search>& searches,
                     const std::vector<DosPatternSet>& patterns,
                     const std::optional<std::string>* host_dirs, const EnvLookup& env,
                     const CensusRun& run, const std::optional<NewFilesQuery>& query) {
  AreaCount count;
  if (query) count.new_files.emplace();
  // The host path of the area's FILES.BBS, when its own directory was
  // listed: that listing found it, with no second one.
  std::optional<std::optional<std::string>> default_list;
  for (std::size_t g = 0; g < searches.size(); ++g) {
    std::string dos_directory = area.path + searches[g].subdirectory;
    bool own = searches[g].subdirectory.empty();
    std::optional<FolderNewFiles> new_files;
    if (query) new_files.emplace(*query, own);
    if (Status listed = list_directory(dos_directory, host_dirs[g], patterns[g], env, count, run,
                                       new_files ? &*new_files : nullptr);
        !listed.ok()) {
      count.unlisted.push_back({dos_directory, listed.reason()});
    } else if (new_files) {
      if (own) {
        default_list.emplace();
        if (new_files->list_name()) {
          std::string folder = *host_dirs[g];
          if (!folder.empty() && folder.back() != '/' && folder.back() != kHostSeparator) {
            folder += kHostSeparator;
          }
          *default_list = folder + *new_files->list_name();
        }
      }
    }
    if (new_files) {
      new_files->finish(searches[g].subdirectory, *count.new_files, count.new_candidates);
    }
  }
  if (query) {
    std::vector<NewFile>& shown = count.new_candidates;
    keep_newest(shown, query->instant, true);
    // Each shown file's local date, found here on the census's threads:
    // the C library looks each one up under one lock, which the threads
    // writing the bulletins would all wait for.
    for (NewFile& f : shown) {
      f.date = shown_local_date(f.modified, static_cast<std::time_t>(query->instant));
    }
    count.new_files->list = read_descriptions(area, env, default_list, shown);
    // Kept to the end of the run, in the compact form.
    for (const NewFile& f : shown) count.new_files->files.push_back(f);
    count.new_files->files.shrink_to_fit();
    shown = {};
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
    if (count.new_files) {
      const DescriptionListState& list = count.new_files->list;
      if (list.named && list.outcome != DescriptionListState::Outcome::kRead) {
        console_.warning("Warning: Area " + std::to_string(area.number) +
                         ": cannot read the description list " + shown_text(list.dos_path) + " (" +
                         list.reason + ").");
        previous_length_ = 0;
      }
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

DescriptionListState description_list_state(const AreaEntry& area, const EnvLookup& env) {
  InputFile file;
  return open_list(area, env, std::nullopt, file);
}

Status listable(const std::string& dos_directory, const std::optional<std::string>& host_directory,
                const EnvLookup& env) {
  // The census's own listing with no pattern: nothing is matched or sized.
  AreaCount nothing;
  SlowStore store;
  CensusRun run(host_storage(), nullptr, store);
  return list_directory(dos_directory, host_directory, DosPatternSet({}), env, nothing, run);
}

void gather_file_information(const AreaTable& table, const FileSpecList& file_specs,
                             const EnvLookup& env, Console& console, AreaTally& tally,
                             const CensusMeans& means,
                             const std::optional<NewFilesQuery>& new_files) {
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
  if (new_files) tally.area_new_files.assign(table.area_count(), {});
  InOrder<AreaCount> in_order(table.area_count(), [&](std::size_t a, AreaCount& count) {
    tally.area_files[a] = count.files;
    tally.area_bytes[a] = count.bytes;
    tally.total_files = saturating_add(tally.total_files, count.files);
    tally.total_bytes = saturating_add(tally.total_bytes, count.bytes);
    progress.area_done(table.entries[a], count);
    tally.area_unlisted[a] = std::move(count.unlisted);
    if (count.new_files) {
      tally.total_new_files = saturating_add(tally.total_new_files, count.new_files->count);
      tally.total_new_bytes = saturating_add(tally.total_new_bytes, count.new_files->bytes);
      tally.area_new_files[a] = std::move(*count.new_files);
    }
  });
  CensusRun run(*used.storage, &pool, *used.store);
  // On a share, the census's calls may be answered from the client's cache
  // while its listings still wait: their times judge how far it grows.
  pool.run(
      table.area_count(),
      [&](std::size_t a) {
        in_order.finished(
            a, count_area(table.entries[a], searches, patterns,
                          directories.host.data() + a * searches.size(), env, run, new_files));
      },
      WorkPool::Batch::kStepsJudge);
}

}  // namespace talvenor
