// Atomic replacement and the folder lock, on Windows.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "dos/ascii.h"
#include "host/file_replace.h"
#include "host/files.h"
#include "host/host_path.h"
#include "host/temporary_windows.h"
#include "host/wide_windows.h"
#include "host/write_all_windows.h"

namespace talvenor {
namespace {

// The temporary file's name while it exists, for the console handler,
// which runs in a thread of its own (room for the longest path Windows
// takes).
wchar_t g_pending_name[32768];
std::atomic<bool> g_pending{false};

void register_pending(const std::wstring& name) {
  if (name.size() >= sizeof g_pending_name / sizeof g_pending_name[0]) return;
  std::memcpy(g_pending_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  g_pending = true;
}

void discard(const std::wstring& name) {
  DeleteFileW(name.c_str());
  g_pending = false;
}

// The devices DOS and Windows find under these names in every folder.
bool is_device_name(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L"\\/:");
  std::wstring name = path.substr(cut == std::wstring::npos ? 0 : cut + 1);
  name = name.substr(0, name.find(L'.'));
  std::string upper;
  for (wchar_t c : name) {
    // COM and LPT with a superscript 1, 2 or 3 are reserved as well.
    if (c == 0xB9) {
      upper += "\xB9";
    } else if (c == 0xB2) {
      upper += "\xB2";
    } else if (c == 0xB3) {
      upper += "\xB3";
    } else {
      upper += c < 0x80 ? ascii_upper(static_cast<char>(c)) : '?';
    }
  }
  static const char* const kDevices[] = {
      "CON",     "PRN",     "AUX",     "NUL",     "COM1",    "COM2",    "COM3",   "COM4",
      "COM5",    "COM6",    "COM7",    "COM8",    "COM9",    "LPT1",    "LPT2",   "LPT3",
      "LPT4",    "LPT5",    "LPT6",    "LPT7",    "LPT8",    "LPT9",    "CLOCK$", "CONIN$",
      "CONOUT$", "COM\xB9", "COM\xB2", "COM\xB3", "LPT\xB9", "LPT\xB2", "LPT\xB3"};
  for (const char* device : kDevices) {
    if (upper == device) return true;
  }
  return false;
}

std::wstring directory_of_wide(const std::wstring& path) {
  std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return L".";
  if (cut == 0 || (cut == 2 && path[1] == L':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

// Why the file at `target` (with these attributes) may not be written, or
// nullptr: a device name, a folder, a link or device, or a read-only file
// (DOS could not open one for writing: it stays as it is).
const char* refused_name(const std::wstring& target, DWORD attributes) {
  if (is_device_name(target)) return "a device name";
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;  // a new file
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "Is a directory";
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return "a link or device, not a regular file";
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) return "a read-only file";
  return nullptr;
}

// Whether another program has `target` open so that it cannot be
// replaced: opened without FILE_SHARE_DELETE (as fopen and most programs
// open a file), or, with `at_all`, opened for reading, writing or deletion
// in any way. Asked by opening it for deletion, sharing everything or
// nothing; the handle is closed at once.
bool held_open(const std::wstring& target, bool at_all) {
  DWORD share = at_all ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(target.c_str(), DELETE, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Waits while `still` says so, at most until `deadline` (GetTickCount64,
// which never goes back): first 5 ms, doubling up to 100 ms. False when the
// time is up and it still does.
template <typename Still>
bool wait_while(Still still, ULONGLONG deadline) {
  DWORD pause = 5;
  while (still()) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, deadline - now)));
    pause = pause < 100 ? pause * 2 : 100;
  }
  return true;
}

// The bytes of a file being composed, written to its handle in pieces of
// 64 KiB. After a failed write the rest is dropped and the failure kept
// for finish().
class HandleOutput final : public Output {
 public:
  explicit HandleOutput(HANDLE h) : h_(h) { buffer_.reserve(kPiece); }
  void write(std::string_view bytes) override {
    if (failed_) return;
    if (buffer_.size() + bytes.size() > kPiece) {
      flush();
      if (bytes.size() >= kPiece) {
        if (!failed_ && !write_all(h_, bytes)) failed(GetLastError());
        return;
      }
    }
    buffer_.append(bytes);
  }
  // Writes what is left: true when every write succeeded, else false with
  // the first failure's error as the last error.
  bool finish() {
    flush();
    if (failed_) SetLastError(error_);
    return !failed_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} << 10;
  void flush() {
    if (!failed_ && !buffer_.empty() && !write_all(h_, buffer_)) failed(GetLastError());
    buffer_.clear();
  }
  void failed(DWORD error) {
    failed_ = true;
    error_ = error;
  }
  HANDLE h_;
  std::string buffer_;
  bool failed_ = false;
  DWORD error_ = 0;
};

bool write_contents(HANDLE h, const FileComposer& compose) {
  HandleOutput out(h);
  compose(out);
  return out.finish() && FlushFileBuffers(h);
}

Status replace_one(const std::string& path, const FileComposer& compose,
                   std::chrono::milliseconds held_wait) {
  std::wstring target = wide_path(path);
  const std::string shown = shown_host_path(absolute_host_path(path));
  auto open_error = [&](std::string_view what) {
    return Status::open_error(shown + ": " + std::string(what));
  };
  auto system_failure = [&](Status::Kind kind, DWORD error) {
    return Status{kind, shown + ": " + system_error_text(error)};
  };
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool have_old = attributes != INVALID_FILE_ATTRIBUTES;
  if (const char* refused = refused_name(target, attributes)) return open_error(refused);
  std::wstring dir = directory_of_wide(target);
  DWORD dir_attributes = GetFileAttributesW(dir.c_str());
  if (dir_attributes == INVALID_FILE_ATTRIBUTES) {
    return system_failure(Status::Kind::kOpenError, GetLastError());
  }
  if (!(dir_attributes & FILE_ATTRIBUTE_DIRECTORY)) return open_error("its folder is a file");
  static unsigned counter = 0;
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = dir;
    if (temp.back() != L'\\' && temp.back() != L'/') temp += L'\\';
    temp += wide(std::string(kTemporaryPrefix) + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter));
    h = create_pending_temporary(temp);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return system_failure(Status::Kind::kOpenError, GetLastError());
    }
  }
  if (h == INVALID_HANDLE_VALUE) return open_error("no temporary file could be made");
  bool ok;
  try {
    ok = write_contents(h, compose);
  } catch (...) {
    // Composing ran out of memory: nothing of it is left behind.
    CloseHandle(h);
    discard(temp);
    throw;
  }
  DWORD write_error = ok ? 0 : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    write_error = GetLastError();
  }
  if (!ok) {
    discard(temp);
    return system_failure(Status::Kind::kWriteError, write_error);
  }
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(held_wait.count());
  for (;;) {
    // ReplaceFileW keeps the old file's attributes and security; where it
    // cannot be used (a new file, some shares), a write-through rename, the
    // old file's attributes (hidden, system, archive...) first given to the
    // new one, or nothing is replaced.
    bool replaced = have_old && ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced && have_old) {
      DWORD kept = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (!SetFileAttributesW(temp.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept)) {
        DWORD error = GetLastError();
        discard(temp);
        return system_failure(Status::Kind::kWriteError, error);
      }
    }
    if (replaced || MoveFileExW(temp.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      break;
    }
    DWORD error = GetLastError();
    // A program that opened the file since the set was found free (one
    // that shares deletion may keep a rename from replacing it as well):
    // waited for as before the set, then tried again.
    if (have_old && held_open(target, true)) {
      if (wait_while([&] { return held_open(target, true); }, deadline)) continue;
      discard(temp);
      return open_error(kInUseReason);
    }
    discard(temp);
    return system_failure(error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND
                              ? Status::Kind::kOpenError
                              : Status::Kind::kWriteError,
                          error);
  }
  g_pending = false;
  return Status();
}

// Windows locks no folder: a hidden lock file in it stands for the folder.
// Shared for reading, writing and deletion, so that a lock left by another
// user never blocks this one for good; the byte-range lock is what counts.
// `disposition`: OPEN_ALWAYS to make it where it is missing, OPEN_EXISTING
// to try one that is there.
HANDLE open_lock_file(const std::wstring& folder, DWORD disposition = OPEN_ALWAYS) {
  std::wstring lock = folder;
  if (!lock.empty() && lock.back() != L'\\' && lock.back() != L'/') lock += L'\\';
  lock += wide(std::string(kLockFileName));
  return CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// Holding the lock, every temporary file left in `folder` is a killed run's.
void sweep_temporaries(const std::wstring& folder) {
  std::wstring dir = folder;
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  WIN32_FIND_DATAW data;
  std::wstring pattern = dir + wide(std::string(kTemporaryPrefix)) + L"*";
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((dir + data.cFileName).c_str());
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

struct FileWriter::HeldLock {
  std::wstring folder;
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~HeldLock() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);  // releases the lock
  }
};

FileWriter::FileWriter(std::chrono::milliseconds lock_wait) : lock_wait_(lock_wait) {}

FileWriter::~FileWriter() = default;

Status FileWriter::replace(const std::string& path, std::string_view contents) {
  return replace(path, [contents](Output& out) { out.write(contents); });
}

Status FileWriter::replace(const std::string& path, const FileComposer& compose) {
  std::wstring folder = directory_of_wide(wide_path(path));
  if (!held_ ||
      CompareStringOrdinal(held_->folder.c_str(), -1, folder.c_str(), -1, TRUE) != CSTR_EQUAL) {
    held_.reset();  // one folder's lock at a time
    auto held = std::make_unique<HeldLock>();
    held->folder = folder;
    held->handle = open_lock_file(folder);
    // Without a lock file (a missing folder) the replacement itself reports
    // the failure.
    if (held->handle != INVALID_HANDLE_VALUE) {
      ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(lock_wait_.count());
      DWORD pause = 5;
      for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(held->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       MAXDWORD, MAXDWORD, &whole)) {
          sweep_temporaries(folder);
          break;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) break;  // no locks here: go on unlocked
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return Status::open_error("locked by another run");
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, deadline - now)));
        pause = pause < 100 ? pause * 2 : 100;
      }
    }
    held_ = std::move(held);
  }
  return replace_one(path, compose, lock_wait_);
}

std::optional<HeldFile> FileWriter::wait_until_replaceable(const std::vector<std::string>& paths) {
  std::vector<std::wstring> targets;
  targets.reserve(paths.size());
  for (const std::string& path : paths) targets.push_back(wide_path(path));
  // One moment at which none is held, found by a whole pass over the set.
  std::size_t held = 0;
  auto any_held = [&] {
    for (held = 0; held < targets.size(); ++held) {
      if (held_open(targets[held], false)) return true;
    }
    return false;
  };
  if (wait_while(any_held, GetTickCount64() + static_cast<ULONGLONG>(lock_wait_.count()))) {
    return std::nullopt;
  }
  return HeldFile{
      held, shown_host_path(absolute_host_path(paths[held])) + ": " + std::string(kInUseReason)};
}

Status replaceable(const std::string& path) {
  std::wstring target = wide_path(path);
  const std::string shown = shown_host_path(absolute_host_path(path));
  auto refused = [&](const std::string& why) { return Status::open_error(shown + ": " + why); };
  if (const char* refused_as = refused_name(target, GetFileAttributesW(target.c_str()))) {
    return refused(refused_as);
  }
  std::wstring folder = directory_of_wide(target);
  DWORD folder_attributes = GetFileAttributesW(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES)
    return refused(system_error_text(GetLastError()));
  if (!(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) return refused("its folder is a file");
  if (held_open(target, false)) return refused(std::string(kInUseReason));
  HANDLE h = open_lock_file(folder, OPEN_EXISTING);
  if (h != INVALID_HANDLE_VALUE) {
    OVERLAPPED whole{};
    bool busy = !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                            MAXDWORD, &whole) &&
                GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(h);
    if (busy) return Status::open_error("locked by another run");
  }
  return Status();
}

HANDLE create_pending_temporary(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) register_pending(path);
  return h;
}

void remove_pending_temporary() noexcept {
  if (g_pending) DeleteFileW(g_pending_name);
}

}  // namespace talvenor
