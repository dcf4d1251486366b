// Fuzzes the mapping of DOS paths and the case and short-name look-up of
// their components (resolve_host_paths over a folder tree kept in memory)
// against a brute-force reading of the rule, one path and one component
// at a time. Input lines: "+a/b/c" adds the entries a, a/b and a/b/c to the
// tree (in that listing order), "?path" asks for a host path, "!path" for
// a DOS path with C: mapped to the tree's folder "c". All paths asked for
// are resolved at once and each must come out as the model gives it: a
// component kept where it exists as written, else the first entry in byte
// order equal to it ignoring case, else for an alias's form what DOSBox's
// naming of the folder finds, else as written; "." and ".." kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/ascii.h"
#include "dos/dosbox_names.h"
#include "fuzz_check.h"
#include "host/host_case_linux.h"
#include "host/host_path.h"
#include "host/slow_store.h"

using namespace talvenor;

namespace {

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  while (!path.empty()) {
    std::size_t end = path.find('/');
    if (end != 0) out.emplace_back(path.substr(0, end));
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return out;
}

// The tree: each folder with its names in listing order and its
// sub-folders by name. An absolute path and a relative one both start at
// the top. A path is walked from the top for every look-up the resolver
// and the model make (as a file system walks it), a step per component,
// with nothing copied: the resolver asks for every prefix of a path, so a
// look-up that rebuilt the path first made each path's cost grow with the
// square of its length.
struct Tree {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  struct Folder {
    const Folder* parent = nullptr;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::unique_ptr<Folder>, Hash, std::equal_to<>> subfolders;
  };
  Folder top;

  void add(std::string_view path) {
    Folder* folder = &top;
    for (const std::string& c : components(path)) {
      std::unique_ptr<Folder>& sub = folder->subfolders[c];
      if (!sub) {
        folder->names.push_back(c);
        sub = std::make_unique<Folder>();
        sub->parent = folder;
      }
      folder = sub.get();
    }
  }
  // Where a walk has got to: a folder, and how many components it has
  // gone past the last one found.
  struct Walk {
    const Folder* at;
    std::size_t missing = 0;

    // Empty components and "." are passed over, and ".." takes out the
    // component before it (whether that one exists or not), the top being
    // its own parent.
    void step(std::string_view c) {
      if (c.empty() || c == ".") return;
      if (c == "..") {
        if (missing > 0) {
          --missing;
        } else if (at->parent) {
          at = at->parent;
        }
      } else if (missing > 0) {
        ++missing;
      } else if (auto sub = at->subfolders.find(c); sub != at->subfolders.end()) {
        at = sub->second.get();
      } else {
        missing = 1;
      }
    }
    const Folder* folder() const { return missing > 0 ? nullptr : at; }
  };
  // The folder at `path`, nullptr where there is none.
  const Folder* folder_of(std::string_view path) const {
    Walk walk{&top};
    while (!path.empty()) {
      std::size_t end = path.find('/');
      walk.step(path.substr(0, end));
      path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    return walk.folder();
  }
  bool exists(std::string_view path) const {
    return folder_of(path) != nullptr;  // every entry is a folder here, a leaf an empty one
  }
  // Calls `each` with the folder's listing: ".", ".." and its names.
  template <typename Each>
  static void each_name(const Folder& folder, const Each& each) {
    each(std::string_view("."));
    each(std::string_view(".."));
    for (const std::string& name : folder.names) each(std::string_view(name));
  }
  bool list(std::string_view path, const std::function<void(std::string_view)>& each) const {
    const Folder* found = folder_of(path);
    if (!found) return false;
    each_name(*found, each);
    return true;
  }
};

// The model's DOSBox naming of each folder, made once per input and
// folder: the tree does not change while paths are resolved.
using ModelNames = std::unordered_map<const Tree::Folder*, std::unique_ptr<DosboxFolderNames>>;

std::string model_resolve(const Tree& tree, ModelNames& dosbox_names, std::string_view path) {
  std::string resolved = path.starts_with('/') ? "/" : "";
  // The walk of `resolved`, kept as it grows: what tree.folder_of(resolved)
  // gives.
  Tree::Walk walk{&tree.top};
  for (const std::string& c : components(path)) {
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    const Tree::Folder* folder = walk.folder();
    Tree::Walk next = walk;
    next.step(c);
    if (c == "." || c == ".." || next.folder()) {
      resolved += c;
      walk = next;
      continue;
    }
    std::optional<std::string_view> by_case;
    if (folder) {
      Tree::each_name(*folder, [&](std::string_view n) {
        if (equal_ignoring_case(n, c) && (!by_case || n < *by_case)) by_case = n;
      });
    }
    if (folder && !by_case && has_alias_form(c)) {
      std::unique_ptr<DosboxFolderNames>& dosbox = dosbox_names[folder];
      if (!dosbox) {
        dosbox = std::make_unique<DosboxFolderNames>();
        Tree::each_name(*folder, [&](std::string_view n) { dosbox->add(n); });
        dosbox->finish();
      }
      by_case = dosbox->find(c);
    }
    resolved += by_case.value_or(c);
    walk.step(by_case.value_or(c));
  }
  return resolved.empty() ? "." : resolved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Tree tree;
  std::vector<std::optional<std::string>> asked;
  EnvLookup env = fixed_environment({{"TALVENOR_DRIVE_C", "c"}});
  std::size_t entries = 0;
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.size() < 2 || line.find('\0') != std::string_view::npos) continue;
    std::string_view text = line.substr(1);
    if (line[0] == '+' && entries < 300) {
      bool dots = false;
      for (const std::string& c : components(text)) dots = dots || c == "." || c == "..";
      if (!dots) tree.add(text);
      ++entries;
    } else if (line[0] == '?' && asked.size() < 32) {
      asked.emplace_back(std::string(text));
    } else if (line[0] == '!' && asked.size() < 32) {
      asked.push_back(map_dos_path(text, env));
    }
  }
  HostFolderView view{
      [&](const std::string& path) { return tree.exists(path); },
      [&](const std::string& folder, const std::function<void(std::string_view)>& each) {
        return tree.list(folder, each);
      }};
  SlowStore store;
  std::vector<std::optional<std::string>> resolved =
      resolve_host_paths(view, asked, nullptr, store);
  FUZZ_CHECK(resolved.size() == asked.size());
  ModelNames dosbox_names;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    FUZZ_CHECK(resolved[i].has_value() == asked[i].has_value());
    if (asked[i]) FUZZ_CHECK(*resolved[i] == model_resolve(tree, dosbox_names, *asked[i]));
  }
  return 0;
}
