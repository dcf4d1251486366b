// Taking the board user's identity when root starts the run, on Linux.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/acl_linux.h"
#include "host/files.h"
#include "host/identity.h"
#include "host/walk_linux.h"

namespace talvenor {
namespace {

// The tags and the write bit of a POSIX access ACL entry.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;
constexpr std::uint16_t kAclWrite = 0x02;

std::uint32_t little_endian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

bool acl_lets_others_write(std::span<const unsigned char> acl, gid_t owning_group,
                           bool root_group_shared) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0 ||
      little_endian(acl.data(), 4) != kAclVersion) {
    return true;
  }
  auto roots = [&](std::uint32_t gid) { return gid == 0 && !root_group_shared; };
  unsigned mask = 07;
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    if (little_endian(&acl[at], 2) == kAclMask) mask = little_endian(&acl[at + 2], 2);
  }
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    std::uint32_t tag = little_endian(&acl[at], 2);
    std::uint32_t perm = little_endian(&acl[at + 2], 2);
    std::uint32_t id = little_endian(&acl[at + 4], 4);
    bool writes = (perm & mask & kAclWrite) != 0;
    switch (tag) {
      case kAclUser:
        if (writes && id != 0) return true;
        break;
      case kAclGroupObj:
        if (writes && !roots(owning_group)) return true;
        break;
      case kAclGroup:
        if (writes && !roots(id)) return true;
        break;
      case kAclOther:
        if ((perm & kAclWrite) != 0) return true;
        break;
      default:
        break;  // the owner itself and the mask
    }
  }
  return false;
}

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

// Whether root's group has a member other than root in the group database
// (a user whose primary group it is, or one listed in it): then a grant to
// that group is a grant to another user. Asked once per run.
bool root_group_shared() {
  static const bool shared = [] {
    struct group entry;
    struct group* found = nullptr;
    std::vector<char> buffer(65536);
    if (::getgrgid_r(0, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
      for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::strcmp(*member, "root") != 0) return true;
      }
    }
    bool other = false;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
      if (user->pw_gid == 0 && user->pw_uid != 0) other = true;
    }
    ::endpwent();
    return other;
  }();
  return shared;
}

// Whether write for group `gid` is write for root alone.
bool roots_group(gid_t gid) { return gid == 0 && !root_group_shared(); }

// The access ACL of the thing `fd` (O_PATH) is, met under `shown`: true
// with `acl` filled, false when it has none (or the file system keeps
// none).
bool access_acl(int fd, const std::string& shown, std::vector<unsigned char>& acl) {
  constexpr const char* kName = "system.posix_acl_access";
  std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = ::getxattr(by_fd.c_str(), kName, nullptr, 0);
    // Without /proc the name is asked; it was judged a moment ago.
    bool by_name = size < 0 && errno == ENOENT;
    if (by_name) size = ::lgetxattr(shown.c_str(), kName, nullptr, 0);
    if (size < 0) return errno != ENODATA && errno != ENOTSUP;
    acl.resize(static_cast<std::size_t>(size));
    ssize_t got = by_name ? ::lgetxattr(shown.c_str(), kName, acl.data(), acl.size())
                          : ::getxattr(by_fd.c_str(), kName, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return errno != ENODATA && errno != ENOTSUP;
  }
  acl.clear();  // it kept changing: no form known
  return true;
}

// Whether someone other than root can change a thing root owns: a file
// writable by a group other than root's or by others, by its mode or by
// its access ACL (which then stands for the mode's group bits); a folder
// writable so without the sticky bit. A link's own mode means nothing.
// NFSv4 ACLs are not judged.
bool changeable_by_others(const struct stat& st, int fd, const std::string& shown) {
  // Links, devices and the like are no input that could be read anyway.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) return false;
  if ((st.st_mode & S_IWOTH) != 0) return true;
  std::vector<unsigned char> acl;
  if (access_acl(fd, shown, acl)) return acl_lets_others_write(acl, st.st_gid, root_group_shared());
  return (st.st_mode & S_IWGRP) != 0 && !roots_group(st.st_gid);
}

struct Owner {
  uid_t uid;
  gid_t gid;
  std::string path;  // the first thing met that it owns
};

// The first group number that is no system group's (Debian's and most
// systems' FIRST_GID of ordinary users' groups).
constexpr gid_t kFirstUserGroup = 1000;

// Takes `owner`'s identity for good; a failure of kCannotSwitchUser, with
// the reason, when any step fails.
Status become(const Owner& owner) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  gid_t gid = owner.gid;
  auto refused = [](std::string reason) {
    return Status(Status::Kind::kCannotSwitchUser, std::move(reason));
  };
  auto failed = [&] { return refused(system_error_text(errno)); };
  if (::getpwuid_r(owner.uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    gid = found->pw_gid;
    if (::initgroups(found->pw_name, gid) != 0) return failed();
  } else {
    // Not in the user database: the group of the first thing it owns, but
    // never root's or a system group, which would give the board's files
    // what only the system may read.
    if (gid < kFirstUserGroup) {
      return refused("its group " + std::to_string(gid) + " is a system group");
    }
    if (::setgroups(0, nullptr) != 0) return failed();
  }
  if (::setresgid(gid, gid, gid) != 0 || ::setresuid(owner.uid, owner.uid, owner.uid) != 0) {
    return failed();
  }
  // Root must be out of reach from here on.
  if (::setuid(0) == 0 || ::geteuid() != owner.uid || ::getuid() != owner.uid) {
    return refused("root could be regained");
  }
  return Status();
}

struct Seen {
  bool changeable = false;
  std::shared_ptr<JudgedFile> judged;  // where its walk ended, while the run is root
  std::optional<uid_t> owner;          // of the file the walk ended at
};

}  // namespace

struct BoardIdentityJudge::State {
  bool root = ::geteuid() == 0;
  std::optional<Owner> board;
  bool switched = false;  // the run is the board's user now
  std::vector<Seen> inputs;
  std::size_t decided = 0;  // inputs that earlier decide() calls answered for
  bool ended = false;       // a conflict ended the run
  Status ended_by;          // that conflict
};

BoardIdentityJudge::BoardIdentityJudge() : state_(new State) {}

BoardIdentityJudge::~BoardIdentityJudge() { delete state_; }

bool BoardIdentityJudge::started_as_root() const { return state_->root; }

std::optional<std::string> BoardIdentityJudge::owner_home(std::size_t index) const {
  if (index >= state_->inputs.size() || !state_->inputs[index].owner) return std::nullopt;
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(*state_->inputs[index].owner, &entry, buffer.data(), buffer.size(), &found) ==
          0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

Status BoardIdentityJudge::see(const std::optional<std::string>& host_path) {
  State& s = *state_;
  s.inputs.emplace_back();
  if (!s.root || s.ended || !host_path) return Status();
  Status conflict;
  Seen& seen = s.inputs.back();
  WalkRules rules;
  rules.links = LinkRule::kAny;
  rules.follow_last = true;
  rules.on_item = [&](const struct stat& st, const std::string& shown, int fd) {
    if (st.st_uid == 0) {
      if (!s.switched && changeable_by_others(st, fd, shown)) seen.changeable = true;
    } else if (!s.board) {
      s.board = Owner{st.st_uid, st.st_gid, shown};
    } else if (st.st_uid != s.board->uid && conflict.ok()) {
      conflict = Status(Status::Kind::kForeign,
                        "owned by " + user_text(s.board->uid) + " and by " + user_text(st.st_uid));
    }
  };
  // A name that does not exist ends its walk; the folders on its way
  // still count.
  auto judged = std::make_shared<JudgedFile>();
  judged->path = *host_path;
  // A relative path from the current folder's own path, whose folders
  // count too.
  judged->walked = walk_path(absolute_host_path(*host_path), rules);
  if (judged->walked.last) seen.owner = judged->walked.last->st_uid;
  // Kept until the input is read, the file's own descriptor will do where
  // /proc reopens it; its folder is kept only for a host without /proc.
  static const bool proc_reopens = ::access("/proc/self/fd", X_OK) == 0;
  if (proc_reopens) judged->walked.folder.reset();
  // While the run is root, what the walk ended at is all it may read of
  // this input; once it is the board's user, the input is read as any of
  // that user's runs would read it.
  if (!s.switched) seen.judged = std::move(judged);
  // The run does not guess: it ends at this input, as root.
  if (!conflict.ok()) {
    s.ended = true;
    s.ended_by = conflict;
  }
  return conflict;
}

BoardIdentity BoardIdentityJudge::decide() {
  State& s = *state_;
  BoardIdentity identity;
  identity.verdicts.resize(s.inputs.size());
  std::size_t first = s.decided;
  s.decided = s.inputs.size();
  if (!s.root || s.ended || s.switched) return identity;
  if (s.board) {
    if (Status became = become(*s.board); !became.ok()) {
      identity.failed_user = user_text(s.board->uid);
      identity.failure = std::move(became);
      s.ended = true;
      return identity;
    }
    s.switched = true;
    for (Seen& seen : s.inputs) seen.judged.reset();
    identity.notice =
        "Notice: running as " + user_text(s.board->uid) + ", the owner of " + s.board->path + ".";
    return identity;
  }
  for (std::size_t i = first; i < s.inputs.size(); ++i) {
    if (s.inputs[i].changeable) {
      identity.verdicts[i].refusal = Status(Status::Kind::kChangeable, {});
    } else {
      identity.verdicts[i].judged = std::move(s.inputs[i].judged);
    }
  }
  return identity;
}

BoardIdentity BoardIdentityJudge::see_named(const std::optional<std::string>& host_path) {
  State& s = *state_;
  BoardIdentity one;
  one.verdicts.resize(1);
  if (s.root && s.ended) {
    one.verdicts[0].refusal = s.ended_by;
    return one;
  }
  // One more input, judged and decided at once: a switch now, or its own
  // verdict.
  Status conflict = see(host_path);
  BoardIdentity all = decide();
  one.notice = std::move(all.notice);
  one.failed_user = std::move(all.failed_user);
  one.failure = std::move(all.failure);
  if (!conflict.ok()) {
    one.verdicts[0].refusal = std::move(conflict);
  } else if (!all.verdicts.empty()) {
    one.verdicts[0] = std::move(all.verdicts.back());
  }
  return one;
}

}  // namespace talvenor
