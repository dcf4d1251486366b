// Walks through folder descriptors, on Linux.
#include "host/walk_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <functional>
#include <string_view>

#include "dos/dosbox_names.h"
#include "host/files.h"
#include "host/folder_listings.h"

namespace talvenor {
namespace {

constexpr int kMaxLinks = 40;

// A walk's failure for the system's error number `error`.
Status walk_failure(int error) {
  return {Status::kind_of_errno(error), system_error_text(static_cast<unsigned long>(error))};
}

void split_into(std::string_view path, std::deque<std::string>& out, bool front) {
  std::deque<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  if (front) {
    out.insert(out.begin(), parts.begin(), parts.end());
  } else {
    out.insert(out.end(), parts.begin(), parts.end());
  }
}

// The entry of `folder` that `name`, not found as written, stands for: the
// first equal to it ignoring case in byte order, or for an alias, the entry
// DOSBox shows under it; nullopt with `error` set when the folder cannot be
// listed (a folder that may be searched but not read has no match).
std::optional<std::string> find_entry(int folder, const std::string& name, int& error) {
  // In a run, each folder is read once for all its lookups.
  if (FolderListings* listings = run_folder_listings()) {
    struct stat st;
    if (::fstat(folder, &st) != 0) {
      error = errno;
      return std::nullopt;
    }
    auto list = [&](const std::function<void(std::string_view)>& each) {
      UniqueFd listing = reopen_folder(folder);
      DIR* dir = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
      if (dir == nullptr) {
        error = errno;
        return false;
      }
      listing.release();
      while (const dirent* e = ::readdir(dir)) each(e->d_name);
      ::closedir(dir);
      return true;
    };
    auto found = listings->find(FolderKey{::geteuid(), st.st_dev, st.st_ino}, {name}, list);
    return found ? found->front() : std::nullopt;
  }
  UniqueFd listing = reopen_folder(folder);
  if (!listing.valid()) {
    error = errno;
    return std::nullopt;
  }
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) {
    error = errno;
    return std::nullopt;
  }
  listing.release();
  FolderEntryFinder finder(name);
  while (const dirent* e = ::readdir(dir)) finder.see(e->d_name);
  ::closedir(dir);
  return finder.found();
}

UniqueFd open_start(const char* where) {
  return UniqueFd(::open(where, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The entry `name` of `folder` itself, whatever it is, without following
// it and without opening a device or FIFO.
UniqueFd open_entry(int folder, const std::string& name) {
  return UniqueFd(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

std::string joined(const std::string& shown, const std::string& name) {
  if (shown.empty() || shown == ".") return name;
  if (shown.back() == '/') return shown + name;
  return shown + "/" + name;
}

}  // namespace

bool link_allowed(LinkRule rule, uid_t uid) {
  return rule == LinkRule::kAny || uid == 0 || uid == ::geteuid();
}

bool opened_is(int fd, const struct stat& judged) {
  struct statx opened;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &opened) != 0) {
    return false;
  }
  return makedev(opened.stx_dev_major, opened.stx_dev_minor) == judged.st_dev &&
         opened.stx_ino == judged.st_ino && (opened.stx_mode & S_IFMT) == (judged.st_mode & S_IFMT);
}

UniqueFd reopen_folder(int folder) {
  return UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

namespace {

Walked walk_from_owned(UniqueFd current, const std::string& start_shown, const std::string& path,
                       const WalkRules& rules);

}  // namespace

Walked walk_path(const std::string& path, const WalkRules& rules) {
  bool absolute = !path.empty() && path[0] == '/';
  UniqueFd start = open_start(absolute ? "/" : ".");
  if (!start.valid()) {
    Walked failed;
    failed.status = walk_failure(errno);
    return failed;
  }
  return walk_from_owned(std::move(start), absolute ? "/" : ".", path, rules);
}

Walked walk_path_from(int start_folder, const std::string& start_shown, const std::string& path,
                      const WalkRules& rules) {
  UniqueFd start(::fcntl(start_folder, F_DUPFD_CLOEXEC, 0));
  if (!start.valid()) {
    Walked failed;
    failed.status = walk_failure(errno);
    return failed;
  }
  return walk_from_owned(std::move(start), start_shown, path, rules);
}

namespace {

Walked walk_from_owned(UniqueFd current, const std::string& start_shown, const std::string& path,
                       const WalkRules& rules) {
  Walked out;
  std::string shown = start_shown;
  if (rules.on_item) {
    struct stat st;
    if (::fstat(current.get(), &st) == 0) rules.on_item(st, shown, current.get());
  }
  std::deque<std::string> rest;
  split_into(path, rest, false);
  int links = 0;
  auto fail = [&](Status status) {
    out.status = std::move(status);
    return std::move(out);
  };
  auto fail_errno = [&](int error) { return fail(walk_failure(error)); };
  auto end_at = [&](std::string name, std::optional<struct stat> last, std::string here,
                    UniqueFd item) {
    out.folder = std::move(current);
    out.name = std::move(name);
    out.last = last;
    out.item = std::move(item);
    out.shown = std::move(here);
    return std::move(out);
  };
  auto end_at_folder = [&]() {
    struct stat st;
    std::optional<struct stat> last;
    if (::fstat(current.get(), &st) == 0) last = st;
    UniqueFd item(::fcntl(current.get(), F_DUPFD_CLOEXEC, 0));
    return end_at(".", last, shown, std::move(item));
  };
  if (rest.empty()) return end_at_folder();
  while (!rest.empty()) {
    std::string name = std::move(rest.front());
    rest.pop_front();
    bool is_last = rest.empty();
    if (name == ".") {
      if (is_last) return end_at_folder();
      continue;
    }
    // One descriptor of the entry itself, not followed: its type, its
    // owner and, for a link, its target all come from it, so a name
    // exchanged meanwhile cannot pair one entry's owner with another's
    // target.
    UniqueFd item = open_entry(current.get(), name);
    if (!item.valid() && errno == ENOENT && name != "..") {
      int error = 0;
      if (std::optional<std::string> match = find_entry(current.get(), name, error)) {
        name = std::move(*match);
        item = open_entry(current.get(), name);
      } else if (error == EMFILE || error == ENFILE || error == ENOMEM) {
        return fail_errno(error);  // the run's shortage, not a missing name
      } else {
        errno = ENOENT;
      }
    }
    std::string here = joined(shown, name);
    if (!item.valid()) {
      if (errno == ENOENT && is_last) return end_at(std::move(name), std::nullopt, here, {});
      return fail_errno(errno);
    }
    struct stat st;
    if (::fstat(item.get(), &st) != 0) return fail_errno(errno);
    if (rules.on_item) rules.on_item(st, here, item.get());
    if (S_ISLNK(st.st_mode)) {
      if (is_last && !rules.follow_last) return end_at(std::move(name), st, here, std::move(item));
      if (!link_allowed(rules.links, st.st_uid)) {
        if (!is_last) {
          return fail(
              {Status::Kind::kForeign, "a symbolic link on the way belongs to another user"});
        }
        out.link_refused = true;
        return end_at(std::move(name), st, here, std::move(item));
      }
      if (++links > kMaxLinks) return fail_errno(ELOOP);
      char target[PATH_MAX];
      ssize_t n = ::readlinkat(item.get(), "", target, sizeof target);
      if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
        return fail_errno(n < 0 ? errno : ENOENT);
      }
      std::string_view text(target, static_cast<std::size_t>(n));
      if (text[0] == '/') {
        current = open_start("/");
        if (!current.valid()) return fail_errno(errno);
        shown.assign(1, '/');  // not = "/": g++ 12 -O2 warns of a false overlap
      }
      // What the walk ends at is reached through a link when the link was
      // its last component.
      if (is_last) out.through_link = true;
      split_into(text, rest, true);
      if (rest.empty()) rest.push_back(".");  // a link to "/" names that folder
      continue;
    }
    if (is_last) return end_at(std::move(name), st, here, std::move(item));
    if (!S_ISDIR(st.st_mode)) return fail_errno(ENOTDIR);
    current = std::move(item);
    shown = std::move(here);
  }
  return fail_errno(ENOENT);
}

}  // namespace

}  // namespace talvenor
