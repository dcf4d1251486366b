// Input files and directory listings, on Windows.
#include <windows.h>

#include <new>

#include "dos/cp437.h"
#include "host/files.h"
#include "host/folder_budget.h"
#include "host/host_path.h"
#include "host/wide_windows.h"

namespace talvenor {
namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Status::Kind list_error(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      throw std::bad_alloc();
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return Status::Kind::kNotFound;
    case ERROR_DIRECTORY:
      return Status::Kind::kNotADirectory;
    case ERROR_ACCESS_DENIED:
      return Status::Kind::kPermissionDenied;
    default:
      return Status::Kind::kReadError;
  }
}

// Whether `path` itself, or a folder on the way to it, is a file: Windows
// then reports the path as not found (error 3, or 2 and 123 with a
// trailing separator), where it is "not a directory", as Linux says.
bool file_on_the_way(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  while (path.size() > 2 || (path.size() == 2 && path[1] != L':')) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return false;
    path.resize(cut);
  }
  return false;
}

// GetFullPathNameW's whole form of `path`; nullopt when it fails.
std::optional<std::wstring> full_path(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (n == 0 || n >= out.size()) return std::nullopt;
  out.resize(n);
  return out;
}

}  // namespace

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

std::wstring wide_path(std::string_view utf8) {
  constexpr std::size_t kLongPath = 248;
  std::wstring in = wide(utf8);
  if (in.size() < kLongPath || in.starts_with(L"\\\\?\\") || in.starts_with(L"\\\\.\\")) {
    return in;
  }
  std::optional<std::wstring> whole = full_path(in);
  if (!whole) return in;
  const std::wstring& full = *whole;
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;  // a device
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string absolute_host_path(const std::string& path) {
  std::optional<std::wstring> full = full_path(wide(path));
  return full ? narrow(*full) : path;
}

std::string system_error_text(unsigned long code) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           text, sizeof text, nullptr);
  std::string out(text, n);
  // The system's texts end in a full stop and a line end; the reason line
  // brings its own.
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' ')) {
    out.pop_back();
  }
  return out.empty() ? "error " + std::to_string(code) : out;
}

Status InputFile::open(const std::string& path, Owners) {
  path_ = shown_host_path(absolute_host_path(path));
  auto fail = [&](Status::Kind kind, const std::string& text) {
    status_ = Status(kind, path_ + ": " + text);
    return status_;
  };
  // Shared for reading and writing: the BBS may have the file open.
  HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    Status::Kind kind = Status::Kind::kOpenError;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      kind = Status::Kind::kNotFound;
    } else if (error == ERROR_ACCESS_DENIED) {
      kind = Status::Kind::kPermissionDenied;
    }
    return fail(kind, system_error_text(error));
  }
  // NUL, CON, COM1, pipes: never a regular file.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return fail(Status::Kind::kNotARegularFile, "a device or pipe, not a regular file");
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    DWORD error = GetLastError();
    CloseHandle(h);
    return fail(Status::Kind::kOpenError, system_error_text(error));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    CloseHandle(h);
    return fail(Status::Kind::kIsADirectory, "Is a directory");
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status_ = Status();
  return status_;
}

// No judge makes one here: a run is never judged on this host.
struct JudgedFile {
  std::string path;
};

Status InputFile::open(const JudgedFile& judged, const std::string& shown) {
  return open(shown.empty() ? judged.path : shown);
}

std::optional<std::size_t> InputFile::read_some(std::span<char> buffer) {
  if (handle_ == -1) {
    if (status_.ok()) status_ = Status(Status::Kind::kReadError, {});
    return std::nullopt;
  }
  DWORD want = buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(buffer.size());
  DWORD got = 0;
  if (!ReadFile(as_handle(handle_), buffer.data(), want, &got, nullptr)) {
    status_ = Status(Status::Kind::kReadError, path_ + ": " + system_error_text(GetLastError()));
    return std::nullopt;
  }
  return static_cast<std::size_t>(got);
}

struct DirectoryScan::Handle {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending_first = true;  // `data` holds an entry not yet returned
  std::wstring directory;
  std::string name;  // the current entry in code page 437, for matching
};

DirectoryScan::DirectoryScan(const std::string& path) {
  std::wstring directory = wide_path(path);
  DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    error_ = list_error(error);
    if ((error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY) &&
        file_on_the_way(directory)) {
      error_ = Status::Kind::kNotADirectory;
    }
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = Status::Kind::kNotADirectory;
    return;
  }
  auto* handle = new Handle;
  handle->directory = directory;
  std::wstring pattern = directory;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  handle->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &handle->data,
                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (handle->find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    delete handle;
    if (error != ERROR_FILE_NOT_FOUND) error_ = list_error(error);
    return;  // no entry at all: an empty listing
  }
  handle_ = handle;
}

DirectoryScan::~DirectoryScan() {
  if (handle_ != nullptr && handle_->find != INVALID_HANDLE_VALUE) FindClose(handle_->find);
  delete handle_;
}

const char* DirectoryScan::next(bool with_hidden) {
  if (handle_ == nullptr) return nullptr;
  for (;;) {
    if (handle_->pending_first) {
      handle_->pending_first = false;
    } else if (!FindNextFileW(handle_->find, &handle_->data)) {
      if (GetLastError() != ERROR_NO_MORE_FILES) error_ = Status::Kind::kReadError;
      return nullptr;
    }
    const WIN32_FIND_DATAW& d = handle_->data;
    // DOS's attribute mask 20h never finds hidden or system files.
    if (d.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    std::wstring_view wname(d.cFileName);
    if (wname[0] == L'.' && (!with_hidden || wname == L"." || wname == L"..")) continue;
    // A character outside code page 437 becomes '@', which no pattern can
    // hold (it separates them): it matches only ? and *.
    handle_->name = utf16_to_cp437(
        std::u16string_view(reinterpret_cast<const char16_t*>(wname.data()), wname.size()), '@');
    return handle_->name.c_str();
  }
}

namespace {

// A FILETIME (100 ns steps since 1601-01-01 UTC) as seconds since 1970.
FileTime file_time(const FILETIME& t) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
  std::int64_t ticks = static_cast<std::int64_t>(
                           (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) -
                       kTicksFrom1601To1970;
  std::int64_t seconds = ticks / 10000000;
  std::int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return FileTime{seconds, static_cast<std::uint32_t>(rest * 100)};
}

std::uint64_t file_size(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

std::optional<FileFacts> DirectoryScan::regular_file_facts() const {
  if (handle_ == nullptr) return std::nullopt;
  const WIN32_FIND_DATAW& d = handle_->data;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link to a file counts with the size of the file it ends at.
    std::wstring path = handle_->directory + L"\\" + d.cFileName;
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) && GetFileType(h) == FILE_TYPE_DISK &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return FileFacts{file_size(info.nFileSizeHigh, info.nFileSizeLow),
                     file_time(info.ftLastWriteTime)};
  }
  return FileFacts{file_size(d.nFileSizeHigh, d.nFileSizeLow), file_time(d.ftLastWriteTime)};
}

// The listing gives the size: an entry is sized as it is kept.
ScanEntry DirectoryScan::keep() const {
  ScanEntry kept;
  if (handle_ != nullptr) kept.name = handle_->name;
  kept.facts = regular_file_facts();
  return kept;
}

std::optional<FileFacts> DirectoryScan::regular_file_facts(const ScanEntry& entry) const {
  return entry.facts;
}

bool DirectoryScan::on_network_file_system() const { return false; }

bool on_network_file_system(const std::string&) { return false; }

// Windows limits no process to a small number of handles.
FolderBudget& host_folder_budget() {
  static FolderBudget* budget = new FolderBudget(4096);  // never destroyed: workers may outlive it
  return *budget;
}

std::string listed_name_as_utf8(std::string_view name) { return cp437_to_utf8(name); }

}  // namespace talvenor
