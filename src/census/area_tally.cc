// The store of an area's shown new files.
#include "census/area_tally.h"

namespace talvenor {

namespace {

// A number in seven-bit groups, lowest first, the high bit set on every
// group but the last.
void append_number(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out += static_cast<char>((n & 0x7f) | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
}

std::uint64_t read_number(const char*& at) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(*at++);
    n |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return n;
  }
}

// A time as a number: 0, -1, 1, -2, ... as 0, 1, 2, 3, ..., so that times
// near 1970 on either side stay short.
std::uint64_t time_number(std::int64_t t) {
  auto u = static_cast<std::uint64_t>(t);
  return t < 0 ? ~(u << 1) : u << 1;
}

std::int64_t number_time(std::uint64_t n) {
  std::uint64_t u = (n & 1) != 0 ? ~(n >> 1) | (std::uint64_t{1} << 63) : n >> 1;
  return static_cast<std::int64_t>(u);
}

}  // namespace

void ShownFiles::push_back(const NewFile& file) {
  bool same = file.host_name == file.name;
  std::size_t joined = 0;
  for (const std::string& line : file.description) joined += line.size() + 1;
  if (size_++ % kStride == 0) starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  append_number(bytes_, file.size);
  append_number(bytes_, time_number(file.modified));
  append_number(bytes_, file.date);
  append_number(bytes_, file.name.size());
  // The host name's length plus one; 0: the host name is the name.
  append_number(bytes_, same ? 0 : file.host_name.size() + 1);
  // The joined lines' length plus one; 0: no description.
  append_number(bytes_, joined);
  bytes_ += file.name;
  if (!same) bytes_ += file.host_name;
  for (std::size_t i = 0; i < file.description.size(); ++i) {
    if (i > 0) bytes_ += '\n';
    bytes_ += file.description[i];
  }
}

ShownFile ShownFiles::operator[](std::size_t i) const {
  std::size_t at = starts_[i / kStride];
  for (std::size_t k = i % kStride; k > 0; --k) read(at);
  return read(at);
}

ShownFile ShownFiles::read(std::size_t& offset) const {
  const char* at = bytes_.data() + offset;
  ShownFile file;
  file.size = read_number(at);
  file.modified = number_time(read_number(at));
  file.date = static_cast<std::uint32_t>(read_number(at));
  std::uint64_t name_size = read_number(at);
  std::uint64_t host_size = read_number(at);
  std::uint64_t description_size = read_number(at);
  file.name = std::string_view(at, name_size);
  at += name_size;
  if (host_size == 0) {
    file.host_name = file.name;
  } else {
    file.host_name = std::string_view(at, host_size - 1);
    at += host_size - 1;
  }
  if (description_size > 0) {
    file.description = DescriptionLines(std::string_view(at, description_size - 1));
    at += description_size - 1;
  }
  offset = static_cast<std::size_t>(at - bytes_.data());
  return file;
}

}  // namespace talvenor
