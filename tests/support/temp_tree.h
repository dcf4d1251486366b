// A temporary directory tree for tests that touch the real file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvenor::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Each creates missing parent directories.
  void dir(std::string_view relative) const;
  void file(std::string_view relative, std::string_view contents = "") const;
  void sparse_file(std::string_view relative, std::uint64_t size) const;
  void symlink(std::string_view target, std::string_view relative) const;
  std::string read(std::string_view relative) const;

 private:
  std::string root_;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace talvenor::testing
