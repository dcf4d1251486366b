// Case lookup of host path components, on Linux, where names have
// a case and DOS names have none.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/dosbox_names.h"
#include "dos/shown_text.h"
#include "host/files.h"
#include "host/folder_budget.h"
#include "host/folder_listings.h"
#include "host/folder_slots_linux.h"
#include "host/host_case_linux.h"
#include "host/host_path.h"
#include "host/slow_store.h"
#include "host/work_pool.h"

namespace talvenor {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Calls `each` with every name of `dir` (the current directory when empty)
// until it returns false; false when the directory cannot be listed.
template <typename Each>
bool for_each_name(const std::string& dir, Each each) {
  // A shortage of descriptors or memory is not a missing name: it waits
  // for another folder to close, or ends the run as out of memory.
  FolderSlot slot(host_folder_budget());
  DIR* d = open_folder_counted([&] { return ::opendir(dir.empty() ? "." : dir.c_str()); });
  if (d == nullptr) return false;
  while (const dirent* e = ::readdir(d)) {
    if (!each(std::string_view(e->d_name))) break;
  }
  ::closedir(d);
  folder_closed();
  return true;
}

// What each of `names` (not found as written) names among the entries of
// `dir`, from the run's listings (see FolderListings): the folder read for
// the first lookup there, its identity taken from the very folder read.
// Nothing found where `dir` cannot be read; nullopt outside a run.
std::optional<std::vector<std::optional<std::string>>> find_kept(
    const std::string& dir, const std::vector<std::string>& names) {
  FolderListings* listings = run_folder_listings();
  if (listings == nullptr) return std::nullopt;
  std::vector<std::optional<std::string>> found(names.size());
  FolderSlot slot(host_folder_budget());
  DIR* d = open_folder_counted([&] { return ::opendir(dir.empty() ? "." : dir.c_str()); });
  if (d == nullptr) return found;
  struct stat st;
  if (::fstat(::dirfd(d), &st) == 0) {
    FolderKey key{::geteuid(), st.st_dev, st.st_ino};
    auto list = [&](const std::function<void(std::string_view)>& each) {
      while (const dirent* e = ::readdir(d)) each(e->d_name);
      return true;
    };
    if (auto kept = listings->find(key, names, list)) found = std::move(*kept);
  }
  ::closedir(d);
  folder_closed();
  return found;
}

}  // namespace

const HostFolderView& host_file_system() {
  static const HostFolderView view{
      [](const std::string& path) { return exists(path); },
      [](const std::string& folder, const std::function<void(std::string_view)>& each) {
        return for_each_name(folder, [&](std::string_view name) {
          each(name);
          return true;
        });
      },
      find_kept};
  return view;
}

const char kHostSeparator = '/';

const char kHostHelpNotes[] =
    "DOS drives are host directories: TALVENOR_DRIVE_C=/srv/bbs/c maps C:.\n"
    "The manual: man talvenor.";

std::optional<std::string> unmapped_drive_root(char) { return std::nullopt; }

// Host paths and DOS texts are bytes alike here, shown as they are.
std::string shown_host_path(std::string_view host_path) { return shown_text(host_path); }

std::string dosbox_text_in_host_form(std::string text) { return text; }

std::string dos_text_of_host_text(std::string_view text) { return std::string(text); }

std::string host_path_text(std::string_view dos_text) {
  std::string host(dos_text);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

namespace {

// Runs job(i) for every i below `count`: while `store` is still judged,
// the first of them are timed for it, on the pool's first threads where
// there is a pool (on a share their round trips overlap, as they would
// not one after another); then the rest in this thread on a fast store,
// and on the pool's threads on a slow one, as their waits overlap (the
// pool grown first where `folder` lies on a network file system).
// A single check is not timed: the depths that every path shares are the
// host's own folders above the board (a share's mount point among them),
// whose calls say nothing of the store that the many calls go to.
template <typename Job>
void for_each_index_paced(std::size_t count, const std::string& folder, WorkPool* pool,
                          SlowStore& store, const Job& job) {
  std::size_t i = 0;
  if (count > 1 && store.sampling()) {
    i = std::min(count, store_policy::kSamples);
    auto timed = [&](std::size_t k) {
      auto start = std::chrono::steady_clock::now();
      job(k);
      store.add(std::chrono::steady_clock::now() - start);
    };
    if (pool != nullptr && pool->ceiling() > 1) {
      pool->run(i, timed);
    } else {
      for (std::size_t k = 0; k < i; ++k) timed(k);
    }
  }
  if (i == count) return;
  if (!store.slow() || pool == nullptr || pool->ceiling() < 2) {
    for (; i < count; ++i) job(i);
    return;
  }
  // A pool grown already was grown for a share (one call spared).
  bool on_network = pool->workers() >= store_policy::kMostWorkers || on_network_file_system(folder);
  if (on_network) pool->grow_to(store_policy::kMostWorkers);
  std::size_t first = i;
  // The checks are what judged the store slow: on a share their round
  // trips overlap from the first.
  pool->run(
      count - first, [&](std::size_t k) { job(first + k); },
      on_network ? WorkPool::Batch::kAtOnce : WorkPool::Batch::kHeldUp);
}

// One path on its way: what is resolved so far and what is left.
struct PathOnTheWay {
  std::string resolved;
  std::vector<std::string> rest;
  std::size_t next = 0;
};

PathOnTheWay split_host_path(std::string_view host_path) {
  PathOnTheWay path;
  std::size_t pos = 0;
  if (!host_path.empty() && host_path[0] == '/') {
    path.resolved.assign(1, '/');  // not = "/": g++ 12 -O2 warns of a false overlap
    pos = 1;
  }
  while (pos <= host_path.size()) {
    std::size_t end = host_path.find('/', pos);
    if (end == std::string_view::npos) end = host_path.size();
    if (end > pos) path.rest.emplace_back(host_path.substr(pos, end - pos));
    pos = end + 1;
  }
  return path;
}

}  // namespace

std::vector<std::optional<std::string>> resolve_host_paths(
    const HostFolderView& view, const std::vector<std::optional<std::string>>& host_paths,
    WorkPool* pool, SlowStore& store) {
  std::vector<std::optional<PathOnTheWay>> paths;
  paths.reserve(host_paths.size());
  for (const std::optional<std::string>& host : host_paths) {
    paths.push_back(host ? std::optional(split_host_path(*host)) : std::nullopt);
  }
  // One depth at a time: every (folder, name) that some path goes through
  // next is checked once, and each folder that must be searched for some
  // of its names is listed once for all of them. On a slow store the
  // checks of one depth overlap.
  for (;;) {
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> asked;
    for (std::optional<PathOnTheWay>& path : paths) {
      if (!path) continue;
      while (path->next < path->rest.size()) {
        const std::string& component = path->rest[path->next];
        if (!path->resolved.empty() && path->resolved.back() != '/') path->resolved += '/';
        if (component != "." && component != "..") {
          asked.try_emplace({path->resolved, component});
          break;
        }
        path->resolved += component;
        ++path->next;
      }
    }
    if (asked.empty()) break;
    std::vector<std::pair<const std::pair<std::string, std::string>, std::optional<std::string>>*>
        keys;
    keys.reserve(asked.size());
    for (auto& entry : asked) keys.push_back(&entry);
    std::vector<char> found_as_written(keys.size(), 0);
    for_each_index_paced(keys.size(), keys.front()->first.first, pool, store, [&](std::size_t i) {
      const auto& [parent, name] = keys[i]->first;
      found_as_written[i] = view.exists(parent + name) ? 1 : 0;
    });
    std::map<std::string, std::vector<std::size_t>> to_search;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (found_as_written[i] != 0) {
        keys[i]->second = keys[i]->first.second;
      } else {
        to_search[keys[i]->first.first].push_back(i);
      }
    }
    std::vector<const std::pair<const std::string, std::vector<std::size_t>>*> folders;
    folders.reserve(to_search.size());
    for (const auto& entry : to_search) folders.push_back(&entry);
    // Listings are never timed (a listing's time grows with its folder, and
    // a shortage of descriptors waits in it): they overlap where the checks
    // above found round trips.
    auto list_folder = [&](std::size_t f) {
      const auto& [folder, wanted] = *folders[f];
      std::vector<std::string> names;
      names.reserve(wanted.size());
      for (std::size_t i : wanted) names.push_back(keys[i]->first.second);
      std::vector<std::optional<std::string>> found(names.size());
      if (auto kept = view.find_kept ? view.find_kept(folder, names) : std::nullopt) {
        found = std::move(*kept);
      } else {
        FolderEntryFinder finder(names);
        view.list(folder, [&](std::string_view entry) { finder.see(entry); });
        for (std::size_t k = 0; k < names.size(); ++k) found[k] = finder.found(names[k]);
      }
      for (std::size_t k = 0; k < wanted.size(); ++k) {
        // Not found at all: the name stays as written.
        std::size_t i = wanted[k];
        keys[i]->second = found[k].value_or(keys[i]->first.second);
      }
    };
    if (store.slow() && pool != nullptr && folders.size() > 1) {
      pool->run(folders.size(), list_folder);
    } else {
      for (std::size_t f = 0; f < folders.size(); ++f) list_folder(f);
    }
    for (std::optional<PathOnTheWay>& path : paths) {
      if (!path || path->next >= path->rest.size()) continue;
      path->resolved += *asked.at({path->resolved, path->rest[path->next]});
      ++path->next;
    }
  }
  std::vector<std::optional<std::string>> out;
  out.reserve(paths.size());
  for (std::optional<PathOnTheWay>& path : paths) {
    if (!path) {
      out.emplace_back(std::nullopt);
    } else {
      out.emplace_back(path->resolved.empty() ? std::string(".") : std::move(path->resolved));
    }
  }
  return out;
}

std::vector<std::optional<std::string>> resolve_dos_paths(const std::vector<std::string>& dos_paths,
                                                          const EnvLookup& env, WorkPool* pool,
                                                          SlowStore* store) {
  std::vector<std::optional<std::string>> host_paths;
  host_paths.reserve(dos_paths.size());
  for (const std::string& dos_path : dos_paths) host_paths.push_back(map_dos_path(dos_path, env));
  SlowStore own_store;
  return resolve_host_paths(host_file_system(), host_paths, pool,
                            store != nullptr ? *store : own_store);
}

std::string resolve_host_case(std::string_view host_path) {
  SlowStore store;
  return *resolve_host_paths(host_file_system(), {std::string(host_path)}, nullptr, store).front();
}

}  // namespace talvenor
