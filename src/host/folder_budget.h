// How many folders the run holds open at once, set before any is opened
// from the descriptors the process may still open: a thread that would
// pass it waits for another's folder to close, so that a run at a low
// descriptor limit rarely meets a shortage at all (what is still met, a
// descriptor held for a moment elsewhere, waits in the host's listing).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace talvenor {

class FolderBudget {
 public:
  explicit FolderBudget(std::size_t slots) : free_(slots == 0 ? 1 : slots), slots_(free_) {}
  FolderBudget(const FolderBudget&) = delete;
  FolderBudget& operator=(const FolderBudget&) = delete;

  std::size_t slots() const { return slots_; }
  // Takes a slot, waiting while every one is held.
  void take() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return free_ > 0; });
    --free_;
  }
  void give_back() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++free_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t free_;
  const std::size_t slots_;
};

// A slot held from construction to destruction.
class FolderSlot {
 public:
  explicit FolderSlot(FolderBudget& budget) : budget_(budget) { budget_.take(); }
  FolderSlot(const FolderSlot&) = delete;
  FolderSlot& operator=(const FolderSlot&) = delete;
  ~FolderSlot() { budget_.give_back(); }

 private:
  FolderBudget& budget_;
};

// Descriptors one open folder may take at once: the listing's own and,
// while a run as root walks to it, the folder it is opened from.
inline constexpr std::size_t kDescriptorsPerFolder = 2;
// Descriptors left outside every folder's: the bulletins' files, a link
// followed while a file is sized, a sanitizer's runtime.
inline constexpr std::size_t kDescriptorsKept = 3;

// The folders of a process that may open `more` descriptors besides
// those it has open.
inline std::size_t folder_slots_for(std::size_t more) {
  return more > kDescriptorsKept + kDescriptorsPerFolder
             ? (more - kDescriptorsKept) / kDescriptorsPerFolder
             : 1;
}

// The host process's budget, sized once, at first use, from its
// descriptor limit (RLIMIT_NOFILE on Linux) less the descriptors then open.
FolderBudget& host_folder_budget();

}  // namespace talvenor
