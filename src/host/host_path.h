// Turns the DOS path texts the program composes into host paths.
//
// 1. A drive prefix "X:" is replaced by the directory in TALVENOR_DRIVE_X.
// 2. Every backslash becomes a slash.
// 3. Each component that does not exist as written is looked up in its
//    parent without regard to the case of a to z; the first match in byte
//    order wins, and a component with no match stays as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "dos/environment.h"
#include "host/slow_store.h"
#include "host/work_pool.h"

namespace talvenor {

// The help text's lines for this host: how a drive is mapped, and where
// the manual is.
extern const char kHostHelpNotes[];

// The host's own parts of steps 1 and 2, one per platform:
// The separator of host path components ('/' on Linux).
extern const char kHostSeparator;
// A drive without a mapping: nullopt when it cannot be reached (Linux), or
// the host's own drive (Windows: the letter as it is).
std::optional<std::string> unmapped_drive_root(char letter);
// A DOS path text (without its drive) in the host's form: backslashes
// become slashes on Linux; on Windows the code page 437 text becomes UTF-8.
std::string host_path_text(std::string_view dos_text);

// A host path, or a text of the host that holds one (a failure's reason),
// as the console and standard output show it: in the code page of every
// other text there, each byte 00h to 1Fh and 7Fh as '?' (shown_text). On
// Linux the bytes stay as they are. On Windows, where host paths are UTF-8
// inside the program and the console shows code page 437, the text is
// code page 437, each character it lacks as '?'.
std::string shown_host_path(std::string_view host_path);

// The text of a DOSBox configuration file in the program's form of host
// paths, read as DOSBox on this host reads it. On Linux: the bytes as they
// are. On Windows: as it is when it is valid UTF-8 (a byte-order mark at
// its start dropped), else in the ANSI code page, made UTF-8.
std::string dosbox_text_in_host_form(std::string text);

// A DOS text taken from a text in the host's form, such as a SET line's
// value in a DOSBox configuration: on Linux the bytes as they are; on
// Windows the UTF-8 text in code page 437, each character it lacks as '?'.
std::string dos_text_of_host_text(std::string_view text);

// Steps 1 and 2 only. Returns nullopt when the path names a drive that has
// no mapping: such a path can never be reached.
std::optional<std::string> map_dos_path(std::string_view dos_path, const EnvLookup& env);

// All three steps, looking at the host file system.
std::optional<std::string> resolve_dos_path(std::string_view dos_path, const EnvLookup& env);

// All three steps for many paths at once, each result as resolve_dos_path
// would give it, in the paths' order. Each folder that a case or short-name
// lookup needs is listed once for all the paths through it (a folder of a
// million entries above 200 areas is read once, not 200 times); in a run,
// once for all the run's lookups (see FolderListings). The first checks
// are timed for `store` (null: a judgement of its own); on a slow store the
// checks and listings of one depth run on `pool` (null: this thread
// alone), so that their waits overlap, as slow_store.h sets out.
std::vector<std::optional<std::string>> resolve_dos_paths(const std::vector<std::string>& dos_paths,
                                                          const EnvLookup& env,
                                                          WorkPool* pool = nullptr,
                                                          SlowStore* store = nullptr);

// Step 3 alone, on a host path.
std::string resolve_host_case(std::string_view host_path);

}  // namespace talvenor
