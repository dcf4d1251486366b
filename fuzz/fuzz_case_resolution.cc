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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// The tree: each folder (by its path from the top, "" for the top, with
// single slashes) and its names in listing order. An absolute path and a
// relative one both start at the top.
struct Tree {
  std::map<std::string, std::vector<std::string>, std::less<>> folders{{"", {}}};

  // True for a path already in the form normal() gives: relative, single
  // slashes, no "." nor "..". Most look-ups are of that form, and are
  // then made on the path itself.
  static bool is_normal(std::string_view path) {
    if (path.empty()) return true;
    for (;;) {
      std::size_t end = path.find('/');
      std::string_view c = path.substr(0, end);
      if (c.empty() || c == "." || c == "..") return false;
      if (end == std::string_view::npos) return true;
      path.remove_prefix(end + 1);
      if (path.empty()) return false;  // a trailing slash
    }
  }
  // The path with single slashes, no "." and each ".." taking out the
  // component before it. Called for every look-up the resolver and the
  // model make, so it keeps views into the path rather than copies.
  static std::string normal(std::string_view path) {
    std::vector<std::string_view> kept;
    while (!path.empty()) {
      std::size_t end = path.find('/');
      std::string_view c = path.substr(0, end);
      path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.push_back(c);
    }
    std::string out;
    for (std::string_view c : kept) {
      if (!out.empty()) out += '/';
      out += c;
    }
    return out;
  }
  void add(std::string_view path) {
    std::string folder;
    for (const std::string& c : components(path)) {
      std::vector<std::string>& names = folders[folder];
      if (std::find(names.begin(), names.end(), c) == names.end()) names.push_back(c);
      folder += (folder.empty() ? "" : "/") + c;
      folders.try_emplace(folder);
    }
  }
  auto folder_of(std::string_view path) const {
    return is_normal(path) ? folders.find(path) : folders.find(normal(path));
  }
  bool exists(const std::string& path) const {
    return folder_of(path) != folders.end();  // every entry is a folder here, a leaf an empty one
  }
  bool list(const std::string& folder, const std::function<void(std::string_view)>& each) const {
    auto found = folder_of(folder);
    if (found == folders.end()) return false;
    each(".");
    each("..");
    for (const std::string& name : found->second) each(name);
    return true;
  }
};

// The model's DOSBox naming of each folder (by its normal path), made once
// per input and folder: the tree does not change while paths are resolved.
using ModelNames = std::map<std::string, std::unique_ptr<DosboxFolderNames>>;

std::string model_resolve(const Tree& tree, ModelNames& dosbox_names, std::string_view path) {
  std::string resolved = path.starts_with('/') ? "/" : "";
  for (const std::string& c : components(path)) {
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    if (c == "." || c == ".." || tree.exists(resolved + c)) {
      resolved += c;
      continue;
    }
    std::vector<std::string> names;
    tree.list(resolved, [&](std::string_view n) { names.emplace_back(n); });
    std::optional<std::string> by_case;
    for (const std::string& n : names) {
      if (equal_ignoring_case(n, c) && (!by_case || n < *by_case)) by_case = n;
    }
    if (!by_case && has_alias_form(c)) {
      std::unique_ptr<DosboxFolderNames>& dosbox = dosbox_names[Tree::normal(resolved)];
      if (!dosbox) {
        dosbox = std::make_unique<DosboxFolderNames>();
        for (const std::string& n : names) dosbox->add(n);
        dosbox->finish();
      }
      if (std::optional<std::string_view> shown = dosbox->find(c)) by_case = std::string(*shown);
    }
    resolved += by_case.value_or(c);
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
