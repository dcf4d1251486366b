// File services of the host: reading input files and listing directories.
// All paths here are host paths (see dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/status.h"

namespace talvenor {

// The end of the walk that judged an input of a run started by root
// (identity.h), kept open: the file read is the very file judged, never a
// name looked up again. The host's own.
struct JudgedFile;

// What the judge of a run started by root says of one input: nothing (read
// it by its name), why it may not be used, or the very file to read.
struct InputVerdict {
  // Success, or why the run may not use the input: kForeign ("owned by A
  // and by B") or kChangeable.
  Status refusal;
  std::shared_ptr<const JudgedFile> judged;
};

// A regular file opened for reading: read-only, without locks, and without
// waiting, so a FIFO or a device at the name can never hang the run.
class InputFile {
 public:
  // Whose files may be read: anyone's the run may read, or, for a run
  // that stays root, only a file with one link whose whole way (every
  // folder, link and the file) belongs to root (else kForeign).
  enum class Owners { kAny, kRootOnly };
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // A failure's message is the host path and what stands in the way
  // ("/srv/bbs/c/qbbs/FILECFG.DAT: Permission denied"). Its kind is
  // kNotFound or kNotADirectory (the name, or a folder on its way, is
  // missing), kPermissionDenied, kIsADirectory, kNotARegularFile (a FIFO,
  // device or socket, after links), kForeign, kChanged (the name was
  // swapped between its judging and its opening), kOutOfDescriptors or
  // kOutOfMemory (the run's shortage), or kOpenError (for root, a file of
  // the kernel's own file systems, /proc, /sys, ..., or one with a second
  // name; any other error of the system). The system's error numbers map
  // to kinds as Status::kind_of_errno says, on the way and at the file.
  Status open(const std::string& path, Owners owners = Owners::kAny);
  // The same for the file a judging walk ended at; its failures name it
  // `shown` (the path as the caller resolved it), or else as it was judged.
  Status open(const JudgedFile& judged, const std::string& shown = {});
  // The file's size when it was opened.
  std::uint64_t size_at_open() const { return size_; }
  // Reads up to `buffer.size()` bytes: the count, 0 at the end of the file,
  // nullopt on a read error (status() says which).
  std::optional<std::size_t> read_some(std::span<char> buffer);
  // The failure of the last open or read_some (a read's is kReadError);
  // success while there is none.
  const Status& status() const { return status_; }

 private:
  std::intptr_t handle_ = -1;  // the host's open file: a descriptor or a HANDLE
  std::string path_;
  Status status_;
  std::uint64_t size_ = 0;
};

// A host path as the reasons of failures show it: from the root of the
// file system (a relative path from the current folder), so that a log
// read later names the very file.
std::string absolute_host_path(const std::string& path);

// A name as a listing gives it (DirectoryScan::name), in UTF-8 for the
// outputs that other programs read. On Linux the name's own bytes when
// they are UTF-8, else each byte as the code page 437 character a DOS
// program under DOSBox made it with; on Windows the listing's code page
// 437 text in UTF-8.
std::string listed_name_as_utf8(std::string_view name);

// The system's text for an error code of this host (errno on Linux, a
// Windows error code there), in the C locale's words.
std::string system_error_text(unsigned long code);

// A file read in fixed-size records, many records per read of the host:
// on a network share every read can be a round trip.
class RecordFile {
 public:
  enum class Read { kRecord, kEnd, kError };
  Status open(const std::string& path) { return file_.open(path); }
  Status open(const JudgedFile& judged, const std::string& shown = {}) {
    return file_.open(judged, shown);
  }
  // Fills `record` whole (kRecord). A short remainder at the end of the
  // file is not a record: it gives kEnd, as the end itself does.
  Read read(std::span<std::uint8_t> record);
  const Status& status() const { return file_.status(); }

  // How much one read of the host asks for.
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

 private:
  InputFile file_;
  std::string chunk_;     // bytes read and not yet handed out
  std::size_t used_ = 0;  // of chunk_
  bool ended_ = false;
};

// Whether the folder or file at `path` lies on a network file system, as
// DirectoryScan::on_network_file_system tells it of an open folder.
bool on_network_file_system(const std::string& path);

// When a file was last modified, as the host tells it: seconds since
// 1970-01-01 00:00 UTC and the nanoseconds past them.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

// What the census learns of a regular file besides its name.
struct FileFacts {
  std::uint64_t size = 0;
  std::optional<FileTime> modified;  // nullopt where the host did not tell it
};

// An entry of a DirectoryScan kept to be sized later, by any thread, while
// the scan is open: what the listing said of it.
struct ScanEntry {
  std::string name;   // the host's own name of the entry
  unsigned type = 0;  // the listing's type of the entry (Linux: d_type)
  // Where the listing gives sizes (Windows), the entry is sized as it is
  // kept: its facts, or nullopt for what is no regular file.
  std::optional<FileFacts> facts;
};

// One pass over a directory's visible entries (names not starting with '.').
// Running out of memory throws std::bad_alloc rather than passing for an
// empty directory.
class DirectoryScan {
 public:
  explicit DirectoryScan(const std::string& path);
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;
  ~DirectoryScan();

  // False when the directory cannot be listed; next() then ends at once.
  bool ok() const { return handle_ != nullptr; }
  // Why the listing failed or ended early; meaningful once next() ended.
  // A failure of kNotFound, kNotADirectory, kPermissionDenied or
  // kReadError.
  Status error() const { return Status(error_, {}); }
  // The next visible entry's name, or nullptr at the end. With
  // `with_hidden`, the hidden entries too (names starting with '.', but
  // "." and ".."): DOSBox gives them short names like any other.
  const char* next(bool with_hidden = false);
  // The size and modification time of the current entry when it is a
  // regular file, following symbolic links; nullopt for anything else.
  // Costs one stat at most.
  std::optional<FileFacts> regular_file_facts() const;
  // The current entry, to be sized later: its stat may then run on other
  // threads while this scan goes on.
  ScanEntry keep() const;
  // As regular_file_facts() for an entry kept from this scan; safe from
  // any thread while the scan is open.
  std::optional<FileFacts> regular_file_facts(const ScanEntry& entry) const;
  // The sizes alone of the two above.
  std::optional<std::uint64_t> regular_file_size() const { return size_of(regular_file_facts()); }
  std::optional<std::uint64_t> regular_file_size(const ScanEntry& entry) const {
    return size_of(regular_file_facts(entry));
  }
  // Whether the directory lies on a network file system (NFS, SMB, a FUSE
  // client such as sshfs, ...), whose calls for many files are answered
  // side by side; false on a local disk, and where the listing itself
  // gives the sizes (Windows). Costs one call to the file system.
  bool on_network_file_system() const;

 private:
  static std::optional<std::uint64_t> size_of(const std::optional<FileFacts>& facts) {
    return facts ? std::optional<std::uint64_t>(facts->size) : std::nullopt;
  }

  struct Handle;  // the host's directory stream
  Handle* handle_ = nullptr;
  Status::Kind error_ = Status::Kind::kOk;
};

}  // namespace talvenor
