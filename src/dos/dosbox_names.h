// The names DOSBox's DOS shows for the entries of a host folder.
//
// DOSBox (0.74) reads a folder once, in the host's listing order, and gives
// each entry a DOS name as it goes: a name that fits 8.3 is shown
// upper-cased; a longer one, one holding a blank, one whose part from its
// first dot is more than four characters, and one whose upper-cased form an
// earlier entry already shows, get an alias BASE~N[.EXT]. N counts per
// stem: one more than the number of the last alias, in DOSBox's sorted
// list of aliases, whose leading characters equal the stem's. Both lists
// are kept sorted by name as DOSBox keeps them, and every look-up whose
// answer depends on where it lands is a binary search over them, as in
// DOSBox, so that even where two entries end up with one name (a real
// UTILIT~1 listed before the long name that takes UTILIT~1 too) the same
// entry is found.
//
// A board's files (FILECFG.DAT, the control file) hold these names, so a
// DOS path component not found as written nor by case, with an alias's
// form, is looked up here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvenor {

// True when `name` has the form of an alias DOSBox makes: a base of at most
// eight characters that ends in `~` and decimal digits, then nothing or a
// dot and at most three characters.
bool has_alias_form(std::string_view name);

// A folder's host names in the host's listing order, as names_of() reads
// them: kept one after another in blocks, so that the store never copies
// itself as it grows and holds at most one block beyond its names.
class ListedNames {
 public:
  void add(std::string_view name);
  std::size_t size() const { return count_; }
  // Calls `visit(index, name)` for every name, in order.
  template <typename Visit>
  void each(Visit visit) const {
    std::size_t index = 0;
    for (const std::string& block : blocks_) {
      for (std::size_t at = 0; at < block.size(); ++index) {
        std::size_t length = static_cast<unsigned char>(block[at++]);
        if (length == kLongName) {
          length = 0;
          for (int k = 0; k < 4; ++k) {
            length |= std::size_t{static_cast<unsigned char>(block[at++])} << (8 * k);
          }
        }
        visit(index, std::string_view(block.data() + at, length));
        at += length;
      }
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{16} << 10;
  // A length byte of this value is followed by the length in four bytes.
  static constexpr unsigned char kLongName = 0xff;
  std::vector<std::string> blocks_;
  std::size_t count_ = 0;
};

class DosboxFolderNames {
 public:
  DosboxFolderNames();
  ~DosboxFolderNames();
  // The working lists refer to the entries by place: not to be copied or
  // moved.
  DosboxFolderNames(const DosboxFolderNames&) = delete;
  DosboxFolderNames& operator=(const DosboxFolderNames&) = delete;

  // Takes the folder's next entry in the host's listing order, "." and ".."
  // included where the host lists them (they take part in the searches).
  void add(std::string_view host_name);
  // Ends the listing: the working lists give way to one sorted array.
  void finish();

  std::size_t size() const { return entries_.size(); }
  // The DOS name given to the `index`-th entry added.
  std::string_view dos_name(std::size_t index) const { return entries_[index].dos; }
  // The host name DOSBox finds under `name` (in any case); nullopt when it
  // finds none.
  std::optional<std::string_view> find(std::string_view name) const;

  // The DOS names of the entries `wanted` (places in `listing`, a folder's
  // host names in the host's listing order, each name once), each as a DosboxFolderNames
  // given the whole listing names it. Where the folder allows, only the
  // entries whose aliases can meet a wanted one's in DOSBox's lists are
  // named (see the .cc).
  static std::vector<std::string> names_of(const ListedNames& listing,
                                           const std::vector<std::size_t>& wanted);
  static std::vector<std::string> names_of(const std::vector<std::string_view>& listing,
                                           const std::vector<std::size_t>& wanted);

 private:
  struct Entry {
    std::string dos;
    std::uint32_t number = 0;  // the alias's N, 0 for a plain name
  };
  struct Lists;
  // Names only entries that take an alias whatever the others are, and
  // keeps neither their host names nor the list of all names: find() and
  // finish() are not for it. `entries`: how many will be added; up to
  // kMostFlat, the aliases are kept in sorted arrays.
  struct AliasesOnly {
    static constexpr std::size_t kMostFlat = 4096;
    std::size_t entries = 0;
  };
  explicit DosboxFolderNames(AliasesOnly aliases);

  std::optional<std::size_t> find_index(std::string_view dos) const;
  // add(), where `before` and `after` aliases of the folder that are not
  // added here stand before and after all of these in the sorted alias
  // list, each comparing unequal with every name added here.
  void add_among(std::string_view host_name, std::size_t before, std::size_t after);

  std::vector<Entry> entries_;
  std::vector<std::string> hosts_;  // each entry's host name, but with AliasesOnly
  bool aliases_only_ = false;
  std::unique_ptr<Lists> lists_;        // while entries are being added
  std::vector<std::uint32_t> by_name_;  // after finish()
};

// Finds what DOS path components not found as written name among their
// folder's entries, seen one by one in the host's listing order: for each,
// the first entry equal to it ignoring case, in byte order; else, for a
// component of an alias's form, the entry DOSBox shows under it. Only the
// components asked for are kept, and DOSBox's names only when one of them
// has an alias's form.
class FolderEntryFinder {
 public:
  explicit FolderEntryFinder(std::string_view component);
  explicit FolderEntryFinder(const std::vector<std::string>& components);
  ~FolderEntryFinder();
  FolderEntryFinder(const FolderEntryFinder&) = delete;
  FolderEntryFinder& operator=(const FolderEntryFinder&) = delete;

  void see(std::string_view entry);
  // What `component` (one of those asked for) names; nullopt for nothing.
  std::optional<std::string> found(std::string_view component);
  // The same for the only component asked for.
  std::optional<std::string> found();

 private:
  std::vector<std::string> components_;
  // For each upper-cased component, the first entry of that form.
  std::unordered_map<std::string, std::optional<std::string>> by_case_;
  std::unique_ptr<DosboxFolderNames> names_;  // for components of alias form
};

}  // namespace talvenor
