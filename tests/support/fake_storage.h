// A storage of folders held in memory, with a clock of its own, for the
// census's tests: it can be a share, a slow disk or short of descriptors
// where the machine running the tests is none of these.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host_path.h"
#include "host/storage.h"

namespace talvenor::testing {

class FakeStorage final : public Storage {
 public:
  // Each file's facts take `call_time` on the fake's clock and, so that
  // threads sizing at once overlap, `real_wait` of the machine's time.
  FakeStorage(bool network, std::chrono::microseconds call_time,
              std::chrono::microseconds real_wait = std::chrono::microseconds(0),
              std::size_t descriptors = 1024)
      : network_(network),
        call_time_(call_time),
        real_wait_(real_wait),
        descriptors_(descriptors),
        budget_(descriptors) {}

  // A folder at host path `path` (as map_dos_path gives it) with `count`
  // files of `size` bytes, F0.ZIP, F1.ZIP, ...
  void folder(const std::string& path, std::size_t count, std::uint64_t size) {
    std::vector<std::pair<std::string, std::uint64_t>>& files = folders_[path];
    for (std::size_t i = 0; i < count; ++i)
      files.emplace_back("F" + std::to_string(i) + ".ZIP", size);
  }

  std::vector<std::optional<std::string>> find(const std::vector<std::string>& dos_paths,
                                               const EnvLookup& env, WorkPool*,
                                               SlowStore&) override {
    std::vector<std::optional<std::string>> found;
    for (const std::string& path : dos_paths) found.push_back(map_dos_path(path, env));
    return found;
  }

  std::unique_ptr<FolderListing> list(const std::string& host_path) override {
    std::size_t now_open = ++open_;
    std::size_t seen = most_open_.load();
    while (now_open > seen && !most_open_.compare_exchange_weak(seen, now_open)) {
    }
    auto it = folders_.find(host_path);
    // More folders open than descriptors: the listing fails as a read
    // error would, which the census reports.
    Status::Kind error = now_open > descriptors_ ? Status::Kind::kReadError
                         : it == folders_.end()  ? Status::Kind::kNotFound
                                                 : Status::Kind::kOk;
    return std::make_unique<Listing>(*this, error == Status::Kind::kOk ? &it->second : nullptr,
                                     error);
  }

  Clock::time_point now() const override {
    return Clock::time_point(std::chrono::microseconds(ticks_.load()));
  }

  FolderBudget& folder_budget() override { return budget_; }

  // What the census did.
  std::size_t most_open() const { return most_open_.load(); }
  std::size_t network_asked() const { return network_asked_.load(); }
  std::size_t sizing_threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sizing_threads_.size();
  }

 private:
  using Files = std::vector<std::pair<std::string, std::uint64_t>>;

  class Listing final : public FolderListing {
   public:
    Listing(FakeStorage& storage, const Files* files, Status::Kind error)
        : storage_(storage), files_(files), error_(error) {}
    ~Listing() override { --storage_.open_; }
    const char* next() override {
      const char* name = next_with_hidden();
      while (name != nullptr && name[0] == '.') name = next_with_hidden();
      return name;
    }
    const char* next_with_hidden() override {
      if (files_ == nullptr || ++at_ > files_->size()) return nullptr;
      return (*files_)[at_ - 1].first.c_str();
    }
    Status error() const override { return Status(error_, {}); }
    std::optional<FileFacts> facts() const override { return facts(keep()); }
    ScanEntry keep() const override {
      ScanEntry entry;
      if (files_ != nullptr && at_ >= 1 && at_ <= files_->size()) {
        entry.name = (*files_)[at_ - 1].first;
      }
      return entry;
    }
    std::optional<FileFacts> facts(const ScanEntry& entry) const override {
      storage_.sized();
      for (const auto& [name, size] : *files_) {
        if (name == entry.name) return FileFacts{size, FileTime{1700000000, 0}};
      }
      return std::nullopt;
    }
    bool on_network_file_system() const override {
      ++storage_.network_asked_;
      return storage_.network_;
    }

   private:
    FakeStorage& storage_;
    const Files* files_;
    Status::Kind error_;
    std::size_t at_ = 0;
  };

  void sized() {
    ticks_ += call_time_.count();
    if (real_wait_.count() > 0) std::this_thread::sleep_for(real_wait_);
    std::lock_guard<std::mutex> lock(mutex_);
    sizing_threads_.insert(std::this_thread::get_id());
  }

  const bool network_;
  const std::chrono::microseconds call_time_;
  const std::chrono::microseconds real_wait_;
  const std::size_t descriptors_;
  FolderBudget budget_;
  std::map<std::string, Files> folders_;
  std::atomic<std::int64_t> ticks_{0};
  std::atomic<std::size_t> open_{0};
  std::atomic<std::size_t> most_open_{0};
  std::atomic<std::size_t> network_asked_{0};
  std::mutex mutex_;
  std::set<std::thread::id> sizing_threads_;
};

}  // namespace talvenor::testing
