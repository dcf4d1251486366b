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

struct BoardIdentityJudge::State {
  bool root = ::geteuid() == 0;
  std::optional<Owner> board;
  std::vector<bool> changeable;  // per input seen
  bool ended = false;            // a conflict ended the run
  std::string ended_by;          // that conflict's reason
  bool switched = false;         // decide() or see_named() took the board's identity

  // Walks to one input and records its owners; the conflict it shows, if
  // any, and whether something root owns on the way can be changed by
  // others.
  std::optional<std::string> walk(const std::string& host_path, bool& others_may_change);
};

std::optional<std::string> BoardIdentityJudge::State::walk(const std::string& host_path,
                                                           bool& others_may_change) {
  std::optional<std::string> conflict;
  WalkRules rules;
  rules.links = LinkRule::kAny;
  rules.follow_last = true;
  rules.on_item = [&](const struct stat& st, const std::string& shown) {
    if (st.st_uid == 0) {
      if (changeable_by_others(st)) others_may_change = true;
    } else if (!board) {
      board = Owner{st.st_uid, st.st_gid, shown};
    } else if (st.st_uid != board->uid && !conflict) {
      conflict = "owned by " + user_text(board->uid) + " and by " + user_text(st.st_uid);
    }
  };
  // A name that does not exist ends its walk; the folders on its way
  // still count.
  walk_path(walked_from_root(host_path), rules);
  // The run does not guess: it ends at this input, as root.
  if (conflict) {
    ended = true;
    ended_by = *conflict;
  }
  return conflict;
}

BoardIdentityJudge::BoardIdentityJudge() : state_(new State) {}

BoardIdentityJudge::~BoardIdentityJudge() { delete state_; }

std::optional<std::string> BoardIdentityJudge::see(const std::optional<std::string>& host_path) {
  State& s = *state_;
  s.changeable.push_back(false);
  if (!s.root || s.ended || !host_path) return std::nullopt;
  bool changeable = false;
  std::optional<std::string> conflict = s.walk(*host_path, changeable);
  s.changeable.back() = changeable;
  return conflict;
}

BoardIdentity BoardIdentityJudge::decide() {
  State& s = *state_;
  BoardIdentity identity;
  identity.refused.resize(s.changeable.size());
  if (!s.root || s.ended) return identity;
  if (s.board) {
    if (!become(*s.board)) {
      identity.failed_user = user_text(s.board->uid);
      return identity;
    }
    s.switched = true;
    identity.notice =
        "Notice: running as " + user_text(s.board->uid) + ", the owner of " + s.board->path + ".";
    return identity;
  }
  for (std::size_t i = 0; i < s.changeable.size(); ++i) {
    if (s.changeable[i]) identity.refused[i] = "can be changed by other users";
  }
  return identity;
}

BoardIdentity BoardIdentityJudge::see_named(const std::optional<std::string>& host_path) {
  State& s = *state_;
  BoardIdentity identity;
  identity.refused.resize(1);
  if (!s.root) return identity;
  if (s.ended) {
    identity.refused[0] = s.ended_by;
    return identity;
  }
  if (!host_path) return identity;
  bool changeable = false;
  if (std::optional<std::string> conflict = s.walk(*host_path, changeable)) {
    identity.refused[0] = conflict;
    return identity;
  }
  if (s.board && !s.switched) {
    if (!become(*s.board)) {
      identity.failed_user = user_text(s.board->uid);
      return identity;
    }
    s.switched = true;
    identity.notice =
        "Notice: running as " + user_text(s.board->uid) + ", the owner of " + s.board->path + ".";
  } else if (!s.board && changeable) {
    identity.refused[0] = "can be changed by other users";
  }
  return identity;
}

}  // namespace talvenor
