// The store of an area's shown new files.
#include "census/area_tally.h"

#include <cstring>

namespace talvenor {

void ShownFiles::push_back(const NewFile& file) {
  Header header;
  std::memset(&header, 0, sizeof header);
  header.size = file.size;
  header.modified = file.modified;
  header.name_size = static_cast<std::uint32_t>(file.name.size());
  bool same = file.host_name == file.name;
  header.host_size = same ? kSameAsName : static_cast<std::uint32_t>(file.host_name.size());
  std::size_t joined = 0;
  for (const std::string& line : file.description) joined += line.size() + 1;
  header.description_size = static_cast<std::uint32_t>(joined);
  starts_.push_back(bytes_.size());
  bytes_.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes_ += file.name;
  if (!same) bytes_ += file.host_name;
  for (std::size_t i = 0; i < file.description.size(); ++i) {
    if (i > 0) bytes_ += '\n';
    bytes_ += file.description[i];
  }
}

ShownFile ShownFiles::operator[](std::size_t i) const {
  Header header{};
  std::memcpy(&header, bytes_.data() + starts_[i], sizeof header);
  std::string_view rest(bytes_.data() + starts_[i] + sizeof header,
                        bytes_.size() - starts_[i] - sizeof header);
  ShownFile file;
  file.size = header.size;
  file.modified = header.modified;
  file.name = rest.substr(0, header.name_size);
  rest.remove_prefix(header.name_size);
  if (header.host_size == kSameAsName) {
    file.host_name = file.name;
  } else {
    file.host_name = rest.substr(0, header.host_size);
    rest.remove_prefix(header.host_size);
  }
  if (header.description_size > 0) {
    file.description = DescriptionLines(rest.substr(0, header.description_size - 1));
  }
  return file;
}

}  // namespace talvenor
