// A model of DOSBox's naming for tests and fuzz targets, written as DOSBox
// itself goes about it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ascii.h"

namespace talvenor::testing {

// DOSBox's naming as DOSBox itself goes about it: two sorted arrays, and a
// new alias's number found by walking the aliases of its stem one by one.
// Quadratic, but plainly right; DosboxFolderNames must name every entry
// alike and find the same entries.
class StepByStepNames {
 public:
  // Gives one entry its DOS name and files it under that. The name depends on the entries added
  // before, so the order of calls matters: after README, an entry readme becomes README~1 and a
  // third, ReadMe, becomes README~2.
  void add(std::string_view host_name) {
    std::string upper = ascii_upper(host_name);
    std::size_t before = upper.size();
    upper.erase(std::remove(upper.begin(), upper.end(), ' '), upper.end());
    bool alias = upper.size() != before;
    // A view into upper, which must stay unchanged from here on.
    std::string_view name = upper;
    std::size_t dot = name.find('.');
    // More than three characters after the first dot cannot be an extension; further dots count
    // too, so A.TAR.GZ has six. Leading dots are dropped and .BASHRC goes on as BASHRC. A long run
    // of dots alone becomes empty, where min keeps remove_prefix within the name.
    if (dot != std::string_view::npos && name.size() - dot > 4) {
      name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
      alias = true;
      dot = name.find('.');
    }
    std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    alias = alias || base > 8 || find_index(without_dot(name)).has_value();
    std::string dos;
    std::uint32_t number = 0;
    if (alias) {
      std::uint32_t last = 0;
      if (std::optional<std::size_t> at = search(aliases_.size(), [&](std::size_t mid) {
            return alias_compare(name, dos_[aliases_[mid]]);
          })) {
        // The search may land anywhere in the run of aliases with this stem, so the walk goes on
        // to the end of the run and takes the number of its last alias.
        std::size_t i = *at;
        do {
          last = numbers_[aliases_[i]];
          ++i;
        } while (i < aliases_.size() && alias_compare(name, dos_[aliases_[i]]) == 0);
      }
      number = last + 1;
      std::string digits = std::to_string(number);
      // The stem gives way so that stem, tilde and digits fit eight characters: LONGFILENAME.TXT
      // keeps six for LONGFI~1.TXT, and would keep five for number 10.
      std::size_t kept =
          base + digits.size() + 1 > 8 ? 8 - std::min<std::size_t>(8, digits.size() + 1) : base;
      dos = std::string(name.substr(0, kept)) + "~" + digits;
      if (dot != std::string_view::npos) {
        // The extension comes from the last dot, not the first: A.TAR.GZ becomes A~1.GZ.
        dos += name.substr(name.rfind('.'), 4);
        if (dos.size() > 12) dos.resize(12);
      }
    } else {
      dos = std::string(name);
    }
    dos = std::string(without_dot(dos));
    auto index = static_cast<std::uint32_t>(dos_.size());
    dos_.push_back(dos);
    hosts_.emplace_back(host_name);
    numbers_.push_back(number);
    auto later = [&](std::uint32_t a, std::uint32_t b) { return dos_[a] < dos_[b]; };
    if (alias)
      aliases_.insert(std::upper_bound(aliases_.begin(), aliases_.end(), index, later), index);
    all_.insert(std::upper_bound(all_.begin(), all_.end(), index, later), index);
  }
  const std::string& dos_name(std::size_t i) const { return dos_[i]; }
  std::optional<std::string> find(std::string_view name) const {
    std::string dos = ascii_upper(name);
    std::optional<std::size_t> index = find_index(without_dot(dos));
    if (!index) return std::nullopt;
    return hosts_[*index];
  }

 private:
  static int sign(int c) { return (c > 0) - (c < 0); }
  static std::string_view without_dot(std::string_view n) {
    if (n.size() < 2 || n.back() != '.' || n == "..") return n;
    return n.substr(0, n.size() - 1);
  }
  // Zero when both share a stem, whatever the extension. LONGFILENAME.TXT against LONGFI~1.TXT
  // compares six characters and matches. ABCDEFGH against AB~1 also compares six, not two, so the
  // short stem AB is not taken for its own.
  static int alias_compare(std::string_view name, std::string_view dos) {
    std::size_t tilde = dos.find('~');
    if (tilde == std::string_view::npos) return sign(name.compare(dos));
    std::size_t dot = dos.find('.', tilde);
    std::size_t number_size = (dot == std::string_view::npos ? dos.size() : dot) - tilde;
    std::size_t base = std::min<std::size_t>(std::min(name.find('.'), name.size()), 8);
    std::size_t count = base > tilde + number_size ? base - number_size : tilde;
    return sign(name.substr(0, count).compare(dos.substr(0, count)));
  }
  template <typename Compare>
  static std::optional<std::size_t> search(std::size_t size, Compare compare) {
    std::int64_t low = 0;
    // Signed, because high falls to -1 when the list is empty or the name sorts before the first.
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
  std::optional<std::size_t> find_index(std::string_view dos) const {
    std::optional<std::size_t> at =
        search(all_.size(), [&](std::size_t mid) { return sign(dos.compare(dos_[all_[mid]])); });
    if (!at) return std::nullopt;
    return all_[*at];
  }
  // These three run in parallel, in the order of adding; number 0 marks an entry that is no alias.
  std::vector<std::string> dos_;
  std::vector<std::string> hosts_;
  std::vector<std::uint32_t> numbers_;
  // Indexes into the three above, kept sorted by DOS name for the binary search.
  std::vector<std::uint32_t> all_;
  std::vector<std::uint32_t> aliases_;
};

}  // namespace talvenor::testing
