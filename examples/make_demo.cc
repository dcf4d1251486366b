// make_demo DEMO OUT: builds the demo board of DEMO (areas.txt, files.txt,
// TALVENOR.CTL, dosbox.conf) in the folder OUT, as examples/run-demo.sh
// builds it on Linux: OUT/dosbox.conf, the board's folder OUT/c/qbbs with
// its control file, FILECFG.DAT and txt/, and the files of the areas under
// OUT/c, each of the size files.txt's formula gives. The files hold no
// data: sparse where the file system allows, so the tree takes next to no
// room. Files already there are resized; nothing else is touched.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "filecfg_writer.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_whole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A file of `size` bytes that holds nothing: sparse on NTFS (on Linux
// every file system that matters makes a resized file sparse itself).
void sized_file(const fs::path& path, std::uint64_t size, bool hidden = false) {
#ifdef _WIN32
  // A hidden file stays hidden when it is opened again.
  DWORD attributes = hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path.string());
  DWORD returned = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // or not
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot size " + path.string());
  if (hidden) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
  (void)hidden;  // a leading dot hides it
  { std::ofstream touch(path, std::ios::binary | std::ios::app); }
  fs::resize_file(path, size);
#endif
}

void build(const fs::path& demo, const fs::path& out) {
  fs::path board = out / "c" / "qbbs";
  fs::create_directories(board / "txt");
  fs::copy_file(demo / "TALVENOR.CTL", board / "TALVENOR.CTL",
                fs::copy_options::overwrite_existing);
  fs::copy_file(demo / "dosbox.conf", out / "dosbox.conf", fs::copy_options::overwrite_existing);
  write_whole(board / "FILECFG.DAT",
              talvenor::testing::encode_area_list(read_whole(demo / "areas.txt")));

  // Sizes follow a fixed formula, so every run makes the same tree:
  // directory, count, name prefix, extension, base size, spread.
  std::istringstream files(read_whole(demo / "files.txt"));
  std::string line;
  while (std::getline(files, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string dir, prefix, ext;
    unsigned count = 0;
    std::uint64_t base = 0, spread = 0;
    if (!(words >> dir) || dir.starts_with('#')) continue;
    if (!(words >> count >> prefix >> ext >> base >> spread) || spread == 0) {
      throw std::runtime_error("files.txt: cannot read \"" + line + "\"");
    }
    fs::path folder = out / "c" / fs::path(dir);
    fs::create_directories(folder);
    for (unsigned i = 1; i <= count; ++i) {
      std::string number = std::to_string(i);
      if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
      sized_file(folder / (prefix + number + "." + ext), base + (i * 7919ULL) % spread);
    }
  }
  // What never counts: hidden files and subdirectories; long names do count.
  sized_file(out / "c" / "files" / "util" / ".hidden.zip", 123456, true);
  fs::create_directories(out / "c" / "files" / "util" / "old.zip");
  sized_file(out / "c" / "files" / "games" / "Space Battle Deluxe.zip", 654321);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_demo DEMO OUT\n";
    return 2;
  }
  try {
    build(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "make_demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
