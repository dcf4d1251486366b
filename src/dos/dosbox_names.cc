// DOSBox's DOS names for a host folder's entries, built as DOSBox builds
// them.
#include "dos/dosbox_names.h"

#include <algorithm>
#include <array>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <set>
#include <unordered_map>

#include "dos/ascii.h"

namespace talvenor {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kNameLength = 12;  // 8.3 with its dot

int sign(int compared) { return (compared > 0) - (compared < 0); }

// A name's trailing dot is not part of it ("README." is README), but "."
// and ".." keep theirs.
std::string_view without_trailing_dot(std::string_view name) {
  if (name.size() < 2 || name.back() != '.') return name;
  if (name == "..") return name;
  name.remove_suffix(1);
  return name;
}

// How DOSBox compares a stem (`name`, the upper-cased name without blanks)
// with an alias when it numbers a new one: only the characters before the
// alias's `~`, or as many as the stem's base keeps beside the alias's
// number when that is more. Anything else compares whole.
int compare_with_alias(std::string_view name, std::string_view dos) {
  std::size_t tilde = dos.find('~');
  if (tilde == std::string_view::npos) return sign(name.compare(dos));
  std::size_t dot = dos.find('.', tilde);
  std::size_t number_size = (dot == std::string_view::npos ? dos.size() : dot) - tilde;
  std::size_t base = std::min(std::min(name.find('.'), name.size()), kBaseLength);
  std::size_t count = base > tilde + number_size ? base - number_size : tilde;
  return sign(name.substr(0, count).compare(dos.substr(0, count)));
}

// Binary search as DOSBox writes it: `at(mid)` compared with the target
// gives <0, 0 or >0; returns the first place found equal.
template <typename Compare>
std::optional<std::size_t> binary_search(std::size_t size, Compare compare) {
  if (size == 0) return std::nullopt;
  std::int64_t low = 0;
  std::int64_t high = static_cast<std::int64_t>(size) - 1;
  while (low <= high) {
    std::int64_t mid = (low + high) / 2;
    int res = compare(static_cast<std::size_t>(mid));
    if (res > 0) {
      low = mid + 1;
    } else if (res < 0) {
      high = mid - 1;
    } else {
      return static_cast<std::size_t>(mid);
    }
  }
  return std::nullopt;
}

// The alias numbered `number` of `name` (upper-cased, blanks dropped): as
// much of its base as leaves room for `~` and the number in eight, then
// the first three characters after its last dot.
std::string alias_name(std::string_view name, std::uint32_t number) {
  std::size_t dot = name.find('.');
  std::size_t base = dot == std::string_view::npos ? name.size() : dot;
  std::string digits = std::to_string(number);
  std::size_t kept = base + digits.size() + 1 > kBaseLength
                         ? kBaseLength - std::min(kBaseLength, digits.size() + 1)
                         : base;
  std::string dos = std::string(name.substr(0, kept)) + "~" + digits;
  if (dot != std::string_view::npos) {
    dos += name.substr(name.rfind('.'), 4);
    if (dos.size() > kNameLength) dos.resize(kNameLength);
  }
  return std::string(without_trailing_dot(dos));
}

}  // namespace

bool has_alias_form(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    if (ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
  }
  std::size_t tilde = base.rfind('~');
  if (base.size() > kBaseLength || tilde == std::string_view::npos || tilde + 1 == base.size()) {
    return false;
  }
  return std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The two lists DOSBox keeps while it reads a folder, as sorted sequences:
// every entry by DOS name, and the aliases by DOS name with access by
// place (where DOSBox's search over them lands decides a number). Among
// equal names the one added later comes later, as DOSBox inserts each
// entry before the first greater one.
//
// DOSBox numbers a new alias by walking its alias list from a place its
// search found, one step at a time, for as long as the aliases compare
// equal with the new name; with many aliases of one stem that walk makes
// the naming quadratic. Here the aliases are also kept in classes by the
// place of their `~` and the length of their number: within a class, an
// alias compares equal exactly when it begins with the same leading
// characters of the new name, and those aliases stand together in sorted
// order. So the end of DOSBox's walk is found by a search in each class,
// not by the walk.
struct DosboxFolderNames::Lists {
  // (dos, index) order; a Prefix compares with the leading characters of a
  // name as long as itself.
  struct Prefix {
    std::string_view text;
  };
  // A whole name: equal to the entries that show it.
  struct Whole {
    std::string_view text;
  };
  struct ByName {
    using is_transparent = void;
    const std::vector<Entry>* entries;
    bool operator()(std::uint32_t a, std::uint32_t b) const {
      int c = (*entries)[a].dos.compare((*entries)[b].dos);
      return c < 0 || (c == 0 && a < b);
    }
    bool operator()(std::uint32_t a, Prefix b) const {
      return std::string_view((*entries)[a].dos).substr(0, b.text.size()) < b.text;
    }
    bool operator()(Prefix a, std::uint32_t b) const {
      return a.text < std::string_view((*entries)[b].dos).substr(0, a.text.size());
    }
    bool operator()(std::uint32_t a, Whole b) const { return (*entries)[a].dos < b.text; }
    bool operator()(Whole a, std::uint32_t b) const { return a.text < (*entries)[b].dos; }
  };
  using Sorted =
      __gnu_pbds::tree<std::uint32_t, __gnu_pbds::null_type, ByName, __gnu_pbds::rb_tree_tag,
                       __gnu_pbds::tree_order_statistics_node_update>;
  // The aliases whose `~` stands at `tilde` and whose `~` and digits are
  // `number_size` characters long.
  struct AliasClass {
    std::size_t tilde;
    std::size_t number_size;
    std::set<std::uint32_t, ByName> members;
    std::vector<std::uint32_t> flat_members;  // instead, when flat
  };

  // `flat`: the aliases are kept in sorted arrays rather than trees, for a
  // few thousand names at most: no node for each, a place read at once,
  // and an insertion moves at most that many places.
  Lists(const std::vector<Entry>* entries, bool flat_arrays)
      : all(ByName{entries}), aliases(ByName{entries}), flat(flat_arrays) {}

  static void insert_sorted(std::vector<std::uint32_t>& ids, std::uint32_t index,
                            const ByName& less) {
    ids.insert(std::upper_bound(ids.begin(), ids.end(), index, less), index);
  }

  std::size_t alias_count() const { return flat ? flat_aliases.size() : aliases.size(); }
  std::uint32_t alias_at(std::size_t place) const {
    return flat ? flat_aliases[place] : *aliases.find_by_order(place);
  }
  // The alias before `index` in the alias list; the last one for nullopt.
  std::uint32_t alias_before(std::optional<std::uint32_t> index) const {
    if (flat) {
      const ByName& less = aliases.get_cmp_fn();
      auto at = index ? std::lower_bound(flat_aliases.begin(), flat_aliases.end(), *index, less)
                      : flat_aliases.end();
      return *--at;
    }
    auto at = index ? aliases.find(*index) : aliases.end();
    return *--at;
  }

  // The first member of `c` after `key`; nullopt when none is.
  template <typename Key>
  std::optional<std::uint32_t> first_after(const AliasClass& c, const Key& key) const {
    const ByName& less = aliases.get_cmp_fn();
    if (flat) {
      auto it = std::upper_bound(c.flat_members.begin(), c.flat_members.end(), key, less);
      if (it == c.flat_members.end()) return std::nullopt;
      return *it;
    }
    auto it = c.members.upper_bound(key);
    if (it == c.members.end()) return std::nullopt;
    return *it;
  }

  void add_alias(std::uint32_t index, const std::string& dos) {
    const ByName& less = aliases.get_cmp_fn();
    if (flat) {
      insert_sorted(flat_aliases, index, less);
    } else {
      aliases.insert(index);
    }
    std::size_t tilde = dos.find('~');
    std::size_t dot = dos.find('.', tilde);
    std::size_t number_size = (dot == std::string::npos ? dos.size() : dot) - tilde;
    auto it = std::find_if(classes.begin(), classes.end(), [&](const AliasClass& c) {
      return c.tilde == tilde && c.number_size == number_size;
    });
    if (it == classes.end()) {
      classes.push_back(
          AliasClass{tilde, number_size, std::set<std::uint32_t, ByName>(all.key_comp()), {}});
      it = classes.end() - 1;
    }
    if (flat) {
      insert_sorted(it->flat_members, index, less);
    } else {
      it->members.insert(index);
    }
  }

  // The first alias after `from` (in the alias list's order) that does not
  // compare equal with `name` as compare_with_alias compares; nullopt when
  // all after it do.
  std::optional<std::uint32_t> first_unequal_after(std::uint32_t from,
                                                   std::string_view name) const {
    const ByName& less = aliases.get_cmp_fn();
    std::size_t base = std::min(std::min(name.find('.'), name.size()), kBaseLength);
    std::optional<std::uint32_t> first;
    for (const AliasClass& c : classes) {
      // As compare_with_alias: the characters compared for this class.
      std::size_t count = base > c.tilde + c.number_size ? base - c.number_size : c.tilde;
      std::optional<std::uint32_t> next = first_after(c, from);
      if (next && count <= name.size()) {
        // Equal are exactly the aliases that begin with the name's first
        // `count` characters; they stand together.
        Prefix prefix{name.substr(0, count)};
        if (!less(*next, prefix) && !less(prefix, *next)) next = first_after(c, prefix);
      }
      if (next && (!first || less(*next, *first))) first = *next;
    }
    return first;
  }

  // Every entry: only searched for a name, so with no places kept.
  std::set<std::uint32_t, ByName> all;
  Sorted aliases;
  bool flat;
  std::vector<std::uint32_t> flat_aliases;  // instead of `aliases`, when flat
  std::vector<AliasClass> classes;
};

DosboxFolderNames::DosboxFolderNames() : lists_(std::make_unique<Lists>(&entries_, false)) {}

DosboxFolderNames::DosboxFolderNames(AliasesOnly aliases)
    : aliases_only_(true),
      lists_(std::make_unique<Lists>(&entries_, aliases.entries <= AliasesOnly::kMostFlat)) {
  entries_.reserve(aliases.entries);
}

void ListedNames::add(std::string_view name) {
  std::size_t need = name.size() + (name.size() < kLongName ? 1 : 5);
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < need) {
    blocks_.emplace_back().reserve(std::max(kBlock, need));
  }
  std::string& block = blocks_.back();
  if (name.size() < kLongName) {
    block += static_cast<char>(name.size());
  } else {
    block += static_cast<char>(kLongName);
    for (int k = 0; k < 4; ++k) block += static_cast<char>(name.size() >> (8 * k) & 0xff);
  }
  block += name;
  ++count_;
}

DosboxFolderNames::~DosboxFolderNames() = default;

std::optional<std::size_t> DosboxFolderNames::find_index(std::string_view dos) const {
  // Before finish(), over the names so far (which entry of two equal names
  // is found depends on the places probed, so on the whole list).
  std::vector<std::uint32_t> so_far;
  if (lists_) so_far.assign(lists_->all.begin(), lists_->all.end());
  const std::vector<std::uint32_t>& by_name = lists_ ? so_far : by_name_;
  std::optional<std::size_t> place = binary_search(by_name.size(), [&](std::size_t mid) {
    return sign(dos.compare(entries_[by_name[mid]].dos));
  });
  if (!place) return std::nullopt;
  return by_name[*place];
}

void DosboxFolderNames::add(std::string_view host_name) { add_among(host_name, 0, 0); }

void DosboxFolderNames::add_among(std::string_view host_name, std::size_t before,
                                  std::size_t after) {
  std::string upper = ascii_upper(host_name);
  // Blanks are dropped, and a name that held one gets an alias.
  std::size_t length = upper.size();
  upper.erase(std::remove(upper.begin(), upper.end(), ' '), upper.end());
  bool alias = upper.size() != length;
  std::string_view name = upper;
  std::size_t dot = name.find('.');
  if (dot != std::string_view::npos && name.size() - dot > 4) {
    // More than three characters from the first dot: an alias, and the
    // name's leading dots are dropped (".profile" becomes PROFIL~1).
    name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
    alias = true;
    dot = name.find('.');
  }
  std::size_t base = dot == std::string_view::npos ? name.size() : dot;
  // Whether an earlier entry shows this name: DOSBox's binary search finds
  // one wherever it lands, so a direct search answers the same.
  alias = alias || base > kBaseLength ||
          lists_->all.find(Lists::Whole{without_trailing_dot(name)}) != lists_->all.end();

  Entry entry;
  if (!aliases_only_) hosts_.emplace_back(host_name);
  if (alias) {
    // One more than the number of the last alias whose leading characters
    // equal this name's, in sorted order.
    std::uint32_t last = 0;
    const Lists& lists = *lists_;
    std::size_t here = lists.alias_count();
    auto compare = [&](std::size_t mid) {
      if (mid < before) return 1;
      if (mid >= before + here) return -1;
      return compare_with_alias(name, entries_[lists.alias_at(mid - before)].dos);
    };
    if (std::optional<std::size_t> place = binary_search(before + here + after, compare)) {
      // On through the aliases that follow while they compare equal, as
      // DOSBox walks its list, to the last of them: the one before the
      // first that does not compare equal.
      std::optional<std::uint32_t> unequal =
          lists.first_unequal_after(lists.alias_at(*place - before), name);
      last = entries_[lists.alias_before(unequal)].number;
    }
    entry.number = last + 1;
    entry.dos = alias_name(name, entry.number);
  } else {
    entry.dos = std::string(without_trailing_dot(name));
  }

  auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(std::move(entry));
  if (alias) lists_->add_alias(index, entries_.back().dos);
  if (!aliases_only_) lists_->all.insert(index);
}

void DosboxFolderNames::finish() {
  if (!lists_) return;
  by_name_.assign(lists_->all.begin(), lists_->all.end());
  lists_.reset();
}

std::vector<std::string> DosboxFolderNames::names_of(const std::vector<std::string_view>& listing,
                                                     const std::vector<std::size_t>& wanted) {
  ListedNames names;
  for (std::string_view name : listing) names.add(name);
  return names_of(names, wanted);
}

// Which entries' aliases can meet in DOSBox's lists. A plain name (one
// that fits 8.3 as it is) with no `~` that no earlier plain name equals
// but for case keeps its name and takes no number: it is in no alias list,
// and no alias can equal it. Where every other entry of the folder gets an
// alias whatever the others are (its name holds a blank, has more than
// eight characters before its first dot or more than three after it), its
// stem (upper-cased, blanks dropped) has at least two characters before
// any dot, neither of them `~`, and the folder has fewer than 100,000
// entries (so that no number has more than five digits):
// - every alias keeps at least its stem's first two characters before its
//   `~` (eight less the `~` and at most five digits, or the whole base),
//   and a new name is compared with an alias over at least the characters
//   before the alias's first `~` (a `~` of the stem's own after its first
//   two makes those fewer, never fewer than two). So a name and an alias
//   whose stems begin with two different characters compare as those two
//   do, whatever their numbers;
// - so the aliases of one pair of first characters (a group) stand
//   together in the sorted alias list, in the order of the pairs, and a
//   name meets only its own group's aliases: DOSBox's binary search goes
//   right at every alias of a lower pair and left at every alias of a
//   higher one, and its walk over equal aliases ends at the group's end.
// A group's numbers therefore follow from its own entries in listing
// order and, for where the search probes, the count of the other groups'
// aliases before and after it at each entry (add_among).
//
// A group whose stems all have at least six characters before any dot and
// share their first six, each below `~` in byte order, needs no search at
// all: an alias of such a base keeps eight less its number's `~` and
// digits (at most six), and a name of such a base is compared with it over
// just those, so every alias of the group compares equal with every new
// name of it, and the walk ends at the group's last alias in sorted order.
// That is the one of the highest number so far: a longer number's `~`
// stands where a shorter number's alias has a character below `~`, so the
// longest numbers sort last, and numbers of one length in numeric order.
// So the group's aliases are numbered 1, 2, 3, ... in listing order.
std::vector<std::string> DosboxFolderNames::names_of(const ListedNames& listing,
                                                     const std::vector<std::size_t>& wanted) {
  constexpr std::size_t kLeast = 100000;
  constexpr std::size_t kPair = 2;
  constexpr std::size_t kShared = 6;
  // Each entry's pair (its stem's first two characters), and whether it
  // is a plain name (one that keeps its name: no alias, no number).
  std::vector<std::uint16_t> pair_of(listing.size());
  std::vector<bool> plain(listing.size());
  // What the entries of one pair share, in listing order: whether every
  // base so far has six characters or more, all below `~`, and the same
  // first six as the first one's.
  struct PairStems {
    std::array<char, kShared> first{};
    bool one_stem = true;
    std::size_t members = 0;
  };
  std::unordered_map<std::uint16_t, PairStems> stems;
  bool grouped = listing.size() < kLeast;
  // A hash of each plain name's DOS form: two equal hashes, of names equal
  // but for case or by chance, send the folder to the whole naming.
  std::vector<std::uint64_t> plain_hashes;
  listing.each([&](std::size_t i, std::string_view host) {
    if (!grouped) return;
    bool blank = false;
    std::size_t length = 0;  // of the stem
    std::size_t dot = std::string_view::npos;
    std::uint16_t pair = 0;
    std::array<char, kShared> first{};
    for (char c : host) {
      if (c == ' ') {
        blank = true;
        continue;
      }
      if (c == '.' && dot == std::string_view::npos) dot = length;
      if (length < kPair && c == '~') grouped = false;
      c = ascii_upper(c);
      if (length < kPair)
        pair = static_cast<std::uint16_t>(pair << 8 | static_cast<unsigned char>(c));
      if (length < kShared) first[length] = c;
      ++length;
    }
    std::size_t base = dot == std::string_view::npos ? length : dot;
    bool alias = blank || base > kBaseLength || length - base > 4;
    if (!alias) {
      // Another plain name of this form before it makes this one an alias,
      // and a `~` may make it an alias's equal: such folders are named whole.
      std::string_view form = without_trailing_dot(host);
      grouped = grouped && form.find('~') == std::string_view::npos;
      plain_hashes.push_back(upper_hash(form));
      plain[i] = true;
      return;
    }
    grouped = grouped && base >= kPair;
    pair_of[i] = pair;
    bool long_base = base >= kShared && std::all_of(first.begin(), first.end(), [](char c) {
                       return static_cast<unsigned char>(c) < '~';
                     });
    PairStems& shared = stems[pair];
    if (shared.members++ == 0) shared.first = first;
    shared.one_stem = shared.one_stem && long_base && first == shared.first;
  });
  if (grouped) {
    std::sort(plain_hashes.begin(), plain_hashes.end());
    grouped = std::adjacent_find(plain_hashes.begin(), plain_hashes.end()) == plain_hashes.end();
  }
  plain_hashes = {};
  std::vector<std::string> names;
  names.reserve(wanted.size());
  if (!grouped) {
    DosboxFolderNames whole;
    listing.each([&](std::size_t, std::string_view host) { whole.add(host); });
    for (std::size_t w : wanted) names.emplace_back(whole.dos_name(w));
    return names;
  }

  // The groups of the wanted entries; those not of one stem are searched.
  struct Group {
    std::size_t added = 0;
    std::unique_ptr<DosboxFolderNames> names;  // when searched
  };
  std::unordered_map<std::uint16_t, Group> groups;
  bool searched = false;
  for (std::size_t w : wanted) {
    if (plain[w]) continue;
    auto [it, fresh] = groups.try_emplace(pair_of[w]);
    const PairStems& shared = stems.at(pair_of[w]);
    if (fresh && !shared.one_stem) {
      it->second.names.reset(new DosboxFolderNames(AliasesOnly{shared.members}));
      searched = true;
    }
  }

  // For the searched groups: how many of the entries so far have each pair,
  // by the pair's rank, as a Fenwick tree.
  std::vector<std::uint16_t> pairs;
  std::vector<std::uint32_t> tree;
  if (searched) {
    pairs.reserve(stems.size());
    for (const auto& [pair, shared] : stems) pairs.push_back(pair);
    std::sort(pairs.begin(), pairs.end());
    tree.assign(pairs.size() + 1, 0);
  }
  auto rank = [&](std::uint16_t pair) {
    return static_cast<std::size_t>(std::lower_bound(pairs.begin(), pairs.end(), pair) -
                                    pairs.begin());
  };
  // The wanted entries in listing order (their places in `wanted`), and
  // what naming them takes: the host name, and the place in the group
  // (for a group of one stem, its number less one).
  std::vector<std::size_t> in_order(wanted.size());
  for (std::size_t k = 0; k < in_order.size(); ++k) in_order[k] = k;
  std::sort(in_order.begin(), in_order.end(),
            [&](std::size_t a, std::size_t b) { return wanted[a] < wanted[b]; });
  std::vector<std::string> host_of(wanted.size());
  std::vector<std::uint32_t> place_of(wanted.size());
  std::size_t next = 0;
  std::size_t aliases = 0;  // entries so far that are no plain name
  listing.each([&](std::size_t i, std::string_view host) {
    std::uint32_t place = 0;
    if (!plain[i]) {
      std::uint16_t pair = pair_of[i];
      auto it = groups.find(pair);
      if (it != groups.end()) {
        Group& group = it->second;
        if (group.names) {
          std::size_t before = 0;  // aliases so far of a lower pair
          for (std::size_t r = rank(pair); r > 0; r -= r & (~r + 1)) before += tree[r];
          group.names->add_among(host, before, aliases - before - group.added);
        }
        place = static_cast<std::uint32_t>(group.added++);
      }
      if (searched) {
        for (std::size_t r = rank(pair) + 1; r < tree.size(); r += r & (~r + 1)) ++tree[r];
      }
      ++aliases;
    }
    for (; next < in_order.size() && wanted[in_order[next]] == i; ++next) {
      host_of[in_order[next]] = std::string(host);
      place_of[in_order[next]] = place;
    }
  });
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    std::size_t w = wanted[k];
    if (plain[w]) {
      std::string form = ascii_upper(host_of[k]);
      names.emplace_back(without_trailing_dot(form));
      continue;
    }
    const Group& group = groups.at(pair_of[w]);
    if (group.names) {
      names.emplace_back(group.names->dos_name(place_of[k]));
    } else {
      std::string stem = ascii_upper(host_of[k]);
      stem.erase(std::remove(stem.begin(), stem.end(), ' '), stem.end());
      names.push_back(alias_name(stem, place_of[k] + 1));
    }
  }
  return names;
}

std::optional<std::string_view> DosboxFolderNames::find(std::string_view name) const {
  std::string dos = ascii_upper(name);
  std::optional<std::size_t> index = find_index(without_trailing_dot(dos));
  if (!index) return std::nullopt;
  return std::string_view(hosts_[*index]);
}

FolderEntryFinder::FolderEntryFinder(std::string_view component)
    : FolderEntryFinder(std::vector<std::string>{std::string(component)}) {}

FolderEntryFinder::FolderEntryFinder(const std::vector<std::string>& components)
    : components_(components) {
  for (const std::string& component : components_) {
    by_case_.try_emplace(ascii_upper(component));
    if (!names_ && has_alias_form(component)) names_ = std::make_unique<DosboxFolderNames>();
  }
}

FolderEntryFinder::~FolderEntryFinder() = default;

void FolderEntryFinder::see(std::string_view entry) {
  auto it = by_case_.find(ascii_upper(entry));
  if (it != by_case_.end() && (!it->second || entry < *it->second)) it->second = std::string(entry);
  if (names_) names_->add(entry);
}

std::optional<std::string> FolderEntryFinder::found(std::string_view component) {
  auto it = by_case_.find(ascii_upper(component));
  if (it != by_case_.end() && it->second) return it->second;
  if (!names_ || !has_alias_form(component)) return std::nullopt;
  names_->finish();
  std::optional<std::string_view> host = names_->find(component);
  if (!host) return std::nullopt;
  return std::string(*host);
}

std::optional<std::string> FolderEntryFinder::found() { return found(components_.front()); }

}  // namespace talvenor
