// make_filecfg LIST OUT: writes the area file that a readable area list
// describes (see filecfg_writer.h); OUT's name says the board (FILES.RA,
// FILECFG.PRO, else FILECFG.DAT's layout).
#include <fstream>
#include <iostream>
#include <sstream>

#include "filecfg_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_filecfg LIST OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_filecfg: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream list;
  list << in.rdbuf();
  try {
    std::string bytes =
        talvenor::testing::encode_area_list(list.str(), talvenor::testing::board_of_file(argv[2]));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << "make_filecfg: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::invalid_argument& e) {
    std::cerr << "make_filecfg: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
