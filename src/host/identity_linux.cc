// Taking the board user's identity when root starts the run, on Linux.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "host/identity.h"
#include "host/walk_linux.h"

namespace talvenor {
namespace {

// The user's name from the user database, or its number.
std::string user_text(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

// Whether someone other than root can change a thing root owns: a file
// writable by a group other than root's or by others; a folder writable so
// without the sticky bit. A link's own mode means nothing.
bool changeable_by_others(const struct stat& st) {
  // Links, devices and the like are no input that could be read anyway.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  bool writable = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0);
  if (!writable) return false;
  return !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0);
}

// An input's host path as the walk starts it: a relative one from the
// current folder's own path, whose folders count too.
std::string walked_from_root(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string whole(cwd);
  if (whole.back() != '/') whole += '/';
  return whole + path;
}

struct Owner {
  uid_t uid;
  gid_t gid;
  std::string path;  // the first thing met that it owns
};

// Takes `owner`'s identity for good; false when any step fails.
bool become(const Owner& owner) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  gid_t gid = owner.gid;
  if (::getpwuid_r(owner.uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    gid = found->pw_gid;
    if (::initgroups(found->pw_name, gid) != 0) return false;
  } else if (::setgroups(0, nullptr) != 0) {
    return false;
  }
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(owner.uid, owner.uid, owner.uid) != 0) {
    return false;
  }
  // Root must be out of reach from here on.
  return ::setuid(0) != 0 && ::geteuid() == owner.uid && ::getuid() == owner.uid;
}

}  // namespace

BoardIdentity take_board_identity(const std::vector<std::optional<std::string>>& inputs) {
  BoardIdentity identity;
  identity.refused.resize(inputs.size());
  if (::geteuid() != 0) return identity;
  std::optional<Owner> board;
  std::vector<bool> changeable(inputs.size(), false);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i]) continue;
    std::optional<std::string> conflict;
    WalkRules rules;
    rules.links = LinkRule::kAny;
    rules.follow_last = true;
    rules.on_item = [&](const struct stat& st, const std::string& shown) {
      if (st.st_uid == 0) {
        if (changeable_by_others(st)) changeable[i] = true;
      } else if (!board) {
        board = Owner{st.st_uid, st.st_gid, shown};
      } else if (st.st_uid != board->uid && !conflict) {
        conflict = "owned by " + user_text(board->uid) + " and by " + user_text(st.st_uid);
      }
    };
    // A name that does not exist ends its walk; the folders on its way
    // still count.
    walk_path(walked_from_root(*inputs[i]), rules);
    if (conflict) {
      // The run does not guess: it ends at this input, as root.
      identity.refused[i] = std::move(conflict);
      return identity;
    }
  }
  if (board) {
    if (!become(*board)) {
      identity.failed_user = user_text(board->uid);
      return identity;
    }
    identity.notice =
        "Notice: running as " + user_text(board->uid) + ", the owner of " + board->path + ".";
    return identity;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (changeable[i]) identity.refused[i] = "can be changed by other users";
  }
  return identity;
}

}  // namespace talvenor
