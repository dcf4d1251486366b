// The folder listings of one run, for the case and short-name lookups of
// path components.
//
// A component that does not exist as written is looked up among its
// folder's entries: the first equal to it ignoring case, in byte order,
// else for a component of an alias's form the entry DOSBox shows under it.
// Without more, every such lookup reads its folder again: a path that
// passes through one folder many times (by links, or many paths of one run
// through the same folder) read it each time, as root before a root run
// switches to the board's user. While a FolderListingsScope lives (the
// driver holds one for each run), each folder is read at most once for all
// the lookups of the run: the first lookup reads it and keeps its names
// (one buffer, an index by case, and DOSBox's names once a component of an
// alias's form asks for them; nothing else of the entries), and later
// lookups there are answered from that, up to kKeptBytes of names in a
// run (a bigger folder is read for each lookup batch, keeping only the
// names asked, as outside a run). A folder is known by its device
// and inode, so that a path reaching it by another way finds it too, and by
// the effective user who read it: once a root run has switched to the
// board's user, a folder root read is read again as that user, who may see
// less. A folder that could not be read is not kept: the next lookup tries
// again.
//
// What the run itself writes afterwards is not seen by later lookups in the
// same folder; the run looks its outputs up before it writes them, one name
// each.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace talvenor {

class DosboxFolderNames;

// The names of one folder in the host's listing order, and the lookups of
// path components among them.
class FolderIndex {
 public:
  FolderIndex();
  ~FolderIndex();
  FolderIndex(FolderIndex&&) noexcept;
  FolderIndex& operator=(FolderIndex&&) noexcept;

  // Takes the folder's next entry.
  void add(std::string_view name);
  // The memory the kept names take, about.
  std::size_t bytes() const;
  // Ends the listing; then find() may be called.
  void finish();
  // The entry `component` names: the first equal to it ignoring case, in
  // byte order; else, for a component of an alias's form, the entry DOSBox
  // shows under it; nullopt for none.
  std::optional<std::string> find(std::string_view component);

 private:
  std::string_view name(std::uint32_t index) const;
  std::string names_;                  // every name, each ended by a NUL
  std::vector<std::uint32_t> starts_;  // where each name begins, in listing order
  // Each name by the hash of its upper-cased form, sorted.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_case_;
  std::unique_ptr<DosboxFolderNames> dosbox_;  // made by the first alias looked up
};

// A folder as the lookups of a run know it.
struct FolderKey {
  std::uint64_t user = 0;  // the effective user who reads it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator<(const FolderKey& other) const {
    return std::tie(user, device, inode) < std::tie(other.user, other.device, other.inode);
  }
};

class FolderListings {
 public:
  // Reads the folder: calls its argument with every entry in the host's
  // listing order; false when the folder cannot be read.
  using Lister = std::function<bool(const std::function<void(std::string_view)>&)>;

  // What each of `components` names in the folder `key` (see
  // FolderIndex::find), reading the folder with `list` when this run has
  // not read it yet; nullopt when `list` fails.
  std::optional<std::vector<std::optional<std::string>>> find(
      const FolderKey& key, const std::vector<std::string>& components, const Lister& list);

  // How often the folder `key` was read (0 for a folder never read), and
  // how many folders in all.
  std::size_t times_read(const FolderKey& key) const;
  std::size_t folders_read() const;

  // The most a run keeps of the names it read (about 300,000 entries): a
  // folder whose names would pass it is not kept, and each lookup there
  // reads it again keeping only the names asked, as outside a run, so that
  // a folder of millions of entries does not grow the run's memory.
  static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

 private:
  struct Slot {
    std::mutex mutex;  // held while the folder is read and looked up in
    std::optional<FolderIndex> index;
    std::atomic<std::size_t> reads{0};
  };
  mutable std::mutex mutex_;
  std::map<FolderKey, std::unique_ptr<Slot>> slots_;
  std::atomic<std::size_t> kept_bytes_{0};
};

// The listings of the run under way; nullptr outside a FolderListingsScope
// (each lookup then reads its folder).
FolderListings* run_folder_listings();

// Makes its own FolderListings the run's for as long as it lives.
class FolderListingsScope {
 public:
  FolderListingsScope();
  ~FolderListingsScope();
  FolderListingsScope(const FolderListingsScope&) = delete;
  FolderListingsScope& operator=(const FolderListingsScope&) = delete;
  FolderListings& listings() { return listings_; }

 private:
  FolderListings listings_;
  FolderListings* before_;
};

}  // namespace talvenor
