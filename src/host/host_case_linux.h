// Step 3 of host_path.h (the case and short-name look-up) on Linux, over a
// view of the file system that a test or fuzz target can keep in memory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor {

class SlowStore;
class WorkPool;

// What the look-up asks of the file system.
struct HostFolderView {
  // Whether anything (a broken link too) is at the path.
  std::function<bool(const std::string& path)> exists;
  // Calls `each` with every name of the folder ("" for the current one),
  // "." and ".." too where the host lists them, in the host's listing
  // order; false when the folder cannot be listed.
  std::function<bool(const std::string& folder,
                     const std::function<void(std::string_view name)>& each)>
      list;
  // Where set: what each of `names` names in the folder, from the run's
  // listings (see FolderListings), each folder read once for the run;
  // nullopt where there are none (outside a run), and `list` is used.
  std::function<std::optional<std::vector<std::optional<std::string>>>(
      const std::string& folder, const std::vector<std::string>& names)>
      find_kept = nullptr;
};

// The file system itself.
const HostFolderView& host_file_system();

// Step 3 for many host paths at once, as resolve_dos_paths does it: a
// path's components split at '/', each "." and ".." kept as it is, each
// other component found as written, else by case, else (of an alias's
// form) among DOSBox's names, else kept as written; the result joined by
// single '/' ("." for nothing). nullopt stays nullopt. `pool` (may be
// null) and `store` are resolve_dos_paths's.
std::vector<std::optional<std::string>> resolve_host_paths(
    const HostFolderView& view, const std::vector<std::optional<std::string>>& host_paths,
    WorkPool* pool, SlowStore& store);

}  // namespace talvenor
