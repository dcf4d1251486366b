#include "temp_tree.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace talvenor::testing {

TempTree::TempTree() {
  std::string templ = (fs::temp_directory_path() / "talvenor-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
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
  fs::resize_file(path(relative), size);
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
