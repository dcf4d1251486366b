#include "temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace talvenor::testing {

TempTree::TempTree() {
  // A new directory of this process's own; create_directory fails when
  // the name is taken, so a clash only means another try.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir = fs::temp_directory_path() / ("talvenor-test-" + std::to_string(random()));
    if (fs::create_directory(dir)) {
      root_ = dir.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempTree::~TempTree() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void TempTree::dir(std::string_view relative) const { fs::create_directories(path(relative)); }

void TempTree::file(std::string_view relative, std::string_view contents) const {
  fs::create_directories(fs::path(path(relative)).parent_path());
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void TempTree::sparse_file(std::string_view relative, std::uint64_t size) const {
  file(relative);
  if (size == 0) return;
  // One zero byte at the end: the file system leaves a hole before it.
  // (std::filesystem::resize_file fails under some Wine prefixes.)
  std::fstream out(path(relative), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(size - 1));
  out.put('\0');
  if (!out) throw std::runtime_error("cannot size " + path(relative));
}

void TempTree::symlink(std::string_view target, std::string_view relative) const {
  fs::create_directories(fs::path(path(relative)).parent_path());
  fs::create_symlink(std::string(target), path(relative));
}

std::string TempTree::read(std::string_view relative) const { return read_file(path(relative)); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace talvenor::testing
