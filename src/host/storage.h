// The storage the census reads, behind one interface: the host's file
// system in a run, a stand-in in tests, so that the census's choices for
// a share or a slow disk run where no share is.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "host/files.h"
#include "host/folder_budget.h"
#include "host/slow_store.h"
#include "host/work_pool.h"

namespace talvenor {

// One pass over a folder's visible entries (names not starting with '.').
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // The next visible entry's name, or nullptr at the end.
  virtual const char* next() = 0;
  // The same with the hidden entries too (names starting with '.', but
  // "." and ".."), for those that name every entry as DOSBox does.
  virtual const char* next_with_hidden() = 0;
  // Why the listing failed or ended early (kNone: it did not); meaningful
  // once next() ended.
  virtual Status error() const = 0;
  // The current entry's size and modification time when it is a regular
  // file (after links); nullopt for anything else.
  virtual std::optional<FileFacts> facts() const = 0;
  // The current entry, kept for facts(entry) later, from any thread while
  // the listing is open.
  virtual ScanEntry keep() const = 0;
  virtual std::optional<FileFacts> facts(const ScanEntry& entry) const = 0;
  // Whether the folder lies on a network file system (NFS, SMB, a FUSE
  // client such as sshfs, ...), whose calls for many files are answered
  // side by side. Costs one call to the file system.
  virtual bool on_network_file_system() const = 0;
};

class Storage {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Storage() = default;
  // Where each DOS path is found, as resolve_dos_paths gives it (nullopt:
  // on a drive that cannot be reached). The calls it times count for
  // `store`; it may run on `pool` (null: this thread alone).
  virtual std::vector<std::optional<std::string>> find(const std::vector<std::string>& dos_paths,
                                                       const EnvLookup& env, WorkPool* pool,
                                                       SlowStore& store) = 0;
  // A listing of the folder at `host_path` (a failed one ends at once,
  // with its error).
  virtual std::unique_ptr<FolderListing> list(const std::string& host_path) = 0;
  // The time that the calls above are timed by.
  virtual Clock::time_point now() const = 0;
  // How many listings may be open at once.
  virtual FolderBudget& folder_budget() = 0;
};

// The host's file system.
Storage& host_storage();

}  // namespace talvenor
