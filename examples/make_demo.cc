// make_demo DEMO OUT: builds the demo board of DEMO (areas.txt, files.txt,
// uploads.txt, the lists under c/, TALVENOR.CTL, dosbox.conf) in the folder
// OUT, as examples/make-demo.sh builds it on Linux: OUT/dosbox.conf, the
// board's folder OUT/c/qbbs with its control file, FILECFG.DAT and txt/,
// the files of the areas under OUT/c, each of the size files.txt's formula
// or uploads.txt gives, and the areas' FILES.BBS lists with CR LF line
// ends. The files are dated relative to the run's instant
// (SOURCE_DATE_EPOCH where it is a valid time, else now), so that the
// recent uploads are new whenever the demo runs. The files hold no data:
// sparse where the file system allows, so the tree takes next to no room.
// Files already there are resized and dated again; nothing else is touched.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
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

// The instant talvenor takes for the run: SOURCE_DATE_EPOCH when it is a
// number from 0 to 253402300799, else the current time.
std::int64_t run_instant() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    std::string digits(epoch);
    if (digits.size() <= 12 && digits.find_first_not_of("0123456789") == std::string::npos) {
      std::int64_t value = std::stoll(digits);
      if (value <= 253402300799) return value;
    }
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

void set_time(const fs::path& path, std::int64_t when) {
  fs::last_write_time(path, std::chrono::file_clock::from_sys(
                                std::chrono::sys_seconds{std::chrono::seconds{when}}));
}

// The text with CR LF line ends, whatever it had.
std::string dos_lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void build(const fs::path& demo, const fs::path& out) {
  const std::int64_t now = run_instant();
  constexpr std::int64_t kDay = 86400;
  fs::path board = out / "c" / "qbbs";
  fs::create_directories(board / "txt");
  fs::copy_file(demo / "TALVENOR.CTL", board / "TALVENOR.CTL",
                fs::copy_options::overwrite_existing);
  fs::copy_file(demo / "dosbox.conf", out / "dosbox.conf", fs::copy_options::overwrite_existing);
  write_whole(board / "FILECFG.DAT",
              talvenor::testing::encode_area_list(read_whole(demo / "areas.txt")));

  // Sizes follow a fixed formula, so every run makes the same tree:
  // directory, count, name prefix, extension, base size, spread. The files
  // of each line are dated 30 days and more before the instant (30 more for
  // each line), well out of the new-files bulletin's 14 days.
  std::istringstream files(read_whole(demo / "files.txt"));
  std::string line;
  std::int64_t row = 0;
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
    ++row;
    for (unsigned i = 1; i <= count; ++i) {
      std::string number = std::to_string(i);
      if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
      fs::path file = folder / (prefix + number + "." + ext);
      sized_file(file, base + (i * 7919ULL) % spread);
      set_time(file, now - 30 * row * kDay);
    }
  }
  // The recent uploads: directory, size, hours before the instant, and the
  // name to the end of the line (it may hold blanks).
  std::istringstream uploads(read_whole(demo / "uploads.txt"));
  while (std::getline(uploads, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string dir, name;
    std::uint64_t size = 0;
    std::int64_t hours = 0;
    if (!(words >> dir) || dir.starts_with('#')) continue;
    if (!(words >> size >> hours >> std::ws) || !std::getline(words, name) || name.empty()) {
      throw std::runtime_error("uploads.txt: cannot read \"" + line + "\"");
    }
    while (name.back() == ' ' || name.back() == '\t') name.pop_back();
    fs::path folder = out / "c" / fs::path(dir);
    fs::create_directories(folder);
    sized_file(folder / name, size);
    set_time(folder / name, now - hours * 3600);
  }
  // The areas' description lists, with the CR LF line ends of DOS.
  for (const auto& entry : fs::recursive_directory_iterator(demo / "c")) {
    if (!entry.is_regular_file()) continue;
    fs::path target = out / fs::relative(entry.path(), demo);
    fs::create_directories(target.parent_path());
    write_whole(target, dos_lines(read_whole(entry.path())));
  }
  // What never counts: hidden files and subdirectories; long names do count.
  sized_file(out / "c" / "files" / "util" / ".hidden.zip", 123456, true);
  fs::create_directories(out / "c" / "files" / "util" / "old.zip");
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
