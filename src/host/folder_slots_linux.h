// The folders this process has open for listing, so that a shortage of
// descriptors or memory while a folder is opened waits for another folder
// to close instead of passing for a folder that cannot be listed: for the
// host layer's own files only.
#pragma once

#include <cerrno>

#include "host/status.h"

namespace talvenor {

// EMFILE, ENFILE and ENOMEM: the run's shortage, never the folder's fault.
inline bool is_shortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }
inline bool is_shortage(const Status& status) {
  return status.kind() == Status::Kind::kOutOfDescriptors ||
         status.kind() == Status::Kind::kOutOfMemory;
}

// The parts of open_folder_counted and the closing of a counted folder.
// An attempt begins with a snapshot of what other threads have done; after
// a shortage, the thread waits while others hold folder descriptors, tries
// again at once when another released some during its attempt, and gives up
// when it was alone all along.
enum class AfterShortage { kWait, kRetry, kGiveUp };
unsigned long folder_attempt_begins();
AfterShortage folder_attempt_failed(unsigned long snapshot, bool shortage);
void folder_closed();
void wait_for_folder();
void pause_after_shortage();
inline constexpr int kLonelyShortageTries = 20;
[[noreturn]] void throw_out_of_memory();

// Opens a folder for listing with `open` (which returns a descriptor or
// stream that converts to true, and sets errno otherwise), counting this
// thread as one that holds folder descriptors from the attempt on, so that
// the descriptors a walk holds on its way count too. After a shortage it
// waits until another thread's folder closes and tries again; when no other
// thread held or freed a folder descriptor meanwhile, nothing will ever
// free one, and it throws std::bad_alloc. The count stays with a success
// until folder_closed().
template <typename Open>
auto open_folder_counted(Open open) -> decltype(open()) {
  int lonely_shortages = 0;
  for (;;) {
    unsigned long snapshot = folder_attempt_begins();
    auto opened = open();
    if (opened) return opened;
    int error = errno;
    switch (folder_attempt_failed(snapshot, is_shortage(error))) {
      case AfterShortage::kWait:
        wait_for_folder();
        break;
      case AfterShortage::kRetry:
        break;
      case AfterShortage::kGiveUp:
        // Under heavy contention a shortage is now and then met with no
        // other folder counted (a descriptor held for a moment outside the
        // count), so one met alone is tried a few more times, 10 ms apart,
        // before it is taken as the end. Memory does not come back so.
        if (is_shortage(error) && error != ENOMEM && ++lonely_shortages < kLonelyShortageTries) {
          pause_after_shortage();
          break;
        }
        if (is_shortage(error)) throw_out_of_memory();
        errno = error;
        return decltype(open()){};
    }
  }
}

}  // namespace talvenor
