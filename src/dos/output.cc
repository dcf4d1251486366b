// The parts of the output routes that need no host call.
#include "dos/output.h"

namespace talvenor {

std::string without_c1_controls(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u <= 0x9f) c = '?';
  }
  return out;
}

void C1SafeOutput::write(std::string_view bytes) { out_.write(without_c1_controls(bytes)); }

}  // namespace talvenor
