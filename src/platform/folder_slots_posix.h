// The folders this process has open for listing, so that a shortage of
// descriptors or memory while a folder is opened waits for another folder
// to close instead of passing for a folder that cannot be listed: for the
// host layer's own files only.
#pragma once

#include <cerrno>

namespace talvenor {

// EMFILE, ENFILE and ENOMEM: the run's shortage, never the folder's fault.
inline bool is_shortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Counts a folder opened for listing, and its closing.
void folder_opened();
void folder_closed();

// A number that changes whenever a folder is closed: read it before an
// attempt to open one, and hand it to wait_for_folder after a shortage.
unsigned long folder_generation();

// After a shortage met at `generation`: returns once a folder has closed
// since (then the caller tries again); throws std::bad_alloc when no folder
// is open, since nothing will ever free one.
void wait_for_folder(unsigned long generation);

}  // namespace talvenor
