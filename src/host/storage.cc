/*
 * Puts the real host behind the Storage and FolderListing interfaces. One shared storage object
 * resolves DOS paths and gives out the clock, the folder budget and folder listings; each listing
 * owns a directory scan and passes every call on to it.
 */
#include "host/storage.h"

#include "host/host_path.h"

namespace talvenor {

namespace {

class HostListing final : public FolderListing {
 public:
  explicit HostListing(const std::string& path) : scan_(path) {}
  const char* next() override { return scan_.next(); }
  const char* next_with_hidden() override { return scan_.next(true); }
  Status error() const override { return scan_.error(); }
  std::optional<FileFacts> facts() const override { return scan_.regular_file_facts(); }
  ScanEntry keep() const override { return scan_.keep(); }
  std::optional<FileFacts> facts(const ScanEntry& entry) const override {
    return scan_.regular_file_facts(entry);
  }
  bool on_network_file_system() const override { return scan_.on_network_file_system(); }

 private:
  DirectoryScan scan_;
};

// Has no fields, so one object can serve every caller.
class HostStorage final : public Storage {
 public:
  std::vector<std::optional<std::string>> find(const std::vector<std::string>& dos_paths,
                                               const EnvLookup& env, WorkPool* pool,
                                               SlowStore& store) override {
    return resolve_dos_paths(dos_paths, env, pool, &store);
  }
  // The caller owns the listing and asks its error() for what the scan met.
  std::unique_ptr<FolderListing> list(const std::string& host_path) override {
    return std::make_unique<HostListing>(host_path);
  }
  Clock::time_point now() const override { return Clock::now(); }
  FolderBudget& folder_budget() override { return host_folder_budget(); }
};

}  // namespace

Storage& host_storage() {
  // Made on the first call; the language has threads that arrive together wait for that one
  // initialisation, so all get the same object.
  static HostStorage* storage = new HostStorage;  // never destroyed: workers may outlive statics
  return *storage;
}

}  // namespace talvenor
