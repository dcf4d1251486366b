// The folder listings of one run: kept names and the lookups among them.
#include "host/folder_listings.h"

#include <algorithm>
#include <atomic>

#include "dos/ascii.h"
#include "dos/dosbox_names.h"

namespace talvenor {
namespace {

// Compares two names as their upper-cased forms compare.
int compare_ignoring_case(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(ascii_upper(a[i]));
    auto y = static_cast<unsigned char>(ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::atomic<FolderListings*> the_run_listings{nullptr};

}  // namespace

FolderIndex::FolderIndex() = default;
FolderIndex::~FolderIndex() = default;
FolderIndex::FolderIndex(FolderIndex&&) noexcept = default;
FolderIndex& FolderIndex::operator=(FolderIndex&&) noexcept = default;

std::string_view FolderIndex::name(std::uint32_t index) const {
  std::size_t start = starts_[index];
  std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : names_.size() - 1;
  return std::string_view(names_).substr(start, end - start);
}

std::size_t FolderIndex::bytes() const {
  // The names, and per entry its start and its place in the case index.
  return names_.size() + starts_.size() * (sizeof(std::uint32_t) + sizeof(by_case_[0]));
}

void FolderIndex::add(std::string_view entry) {
  starts_.push_back(static_cast<std::uint32_t>(names_.size()));
  names_.append(entry);
  names_.push_back('\0');
}

void FolderIndex::finish() {
  by_case_.resize(starts_.size());
  for (std::size_t i = 0; i < by_case_.size(); ++i) {
    by_case_[i] = {upper_hash(name(static_cast<std::uint32_t>(i))), static_cast<std::uint32_t>(i)};
  }
  std::sort(by_case_.begin(), by_case_.end());
}

std::optional<std::string> FolderIndex::find(std::string_view component) {
  // Among the entries of the component's upper-cased form (those of its
  // hash, less any other form of the same hash), the first in byte order.
  std::uint64_t hash = upper_hash(component);
  auto it = std::lower_bound(by_case_.begin(), by_case_.end(), std::pair(hash, std::uint32_t{0}));
  std::optional<std::string_view> first;
  for (; it != by_case_.end() && it->first == hash; ++it) {
    std::string_view entry = name(it->second);
    if (compare_ignoring_case(entry, component) == 0 && (!first || entry < *first)) first = entry;
  }
  if (first) return std::string(*first);
  if (!has_alias_form(component)) return std::nullopt;
  if (!dosbox_) {
    dosbox_ = std::make_unique<DosboxFolderNames>();
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      dosbox_->add(name(static_cast<std::uint32_t>(i)));
    }
    dosbox_->finish();
  }
  std::optional<std::string_view> host = dosbox_->find(component);
  if (!host) return std::nullopt;
  return std::string(*host);
}

std::optional<std::vector<std::optional<std::string>>> FolderListings::find(
    const FolderKey& key, const std::vector<std::string>& components, const Lister& list) {
  Slot* slot = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Slot>& kept = slots_[key];
    if (!kept) kept = std::make_unique<Slot>();
    slot = kept.get();
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  std::vector<std::optional<std::string>> found;
  if (!slot->index) {
    // The names are kept while the run's budget holds them; the names
    // asked now are found as the listing goes all the same, so that a
    // folder too big to keep is answered from this one reading.
    std::optional<FolderIndex> index(std::in_place);
    FolderEntryFinder finder(components);
    std::size_t room = kKeptBytes - std::min(kKeptBytes, kept_bytes_.load());
    ++slot->reads;
    bool listed = list([&](std::string_view entry) {
      finder.see(entry);
      if (!index) return;
      index->add(entry);
      if (index->bytes() > room) index.reset();
    });
    if (!listed) return std::nullopt;
    if (!index) {
      found.reserve(components.size());
      for (const std::string& component : components) found.push_back(finder.found(component));
      return found;
    }
    index->finish();
    kept_bytes_ += index->bytes();
    slot->index = std::move(index);
  }
  found.reserve(components.size());
  for (const std::string& component : components) found.push_back(slot->index->find(component));
  return found;
}

std::size_t FolderListings::times_read(const FolderKey& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = slots_.find(key);
  return it == slots_.end() ? 0 : it->second->reads.load();
}

std::size_t FolderListings::folders_read() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t count = 0;
  for (const auto& entry : slots_) count += entry.second->reads > 0 ? 1 : 0;
  return count;
}

FolderListings* run_folder_listings() { return the_run_listings.load(); }

FolderListingsScope::FolderListingsScope() : before_(the_run_listings.exchange(&listings_)) {}

FolderListingsScope::~FolderListingsScope() { the_run_listings.store(before_); }

}  // namespace talvenor
