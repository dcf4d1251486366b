// Fuzzes digit grouping: the first byte is the width, the rest digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bulletin/number_format.h"
#include "fuzz_check.h"

using namespace talvenor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t width = data[0];
  std::string digits;
  for (std::size_t i = 1; i < size && i <= 40; ++i) digits += static_cast<char>('0' + data[i] % 10);

  std::string grouped = group_digits(digits, width);
  FUZZ_CHECK(grouped.size() >= width);
  std::size_t start = grouped.find_first_not_of(' ');
  std::string body = start == std::string::npos ? std::string() : grouped.substr(start);
  FUZZ_CHECK(start == std::string::npos || start == 0 || grouped.size() == width);
  // The digits in order, with a comma before every group of three from the
  // right, and nothing else.
  std::string bare;
  for (std::size_t i = 0; i < body.size(); ++i) {
    std::size_t from_right = body.size() - i;
    if (body[i] == ',') {
      FUZZ_CHECK(digits.size() >= 4 && from_right % 4 == 0 && i > 0);
    } else {
      FUZZ_CHECK(body[i] >= '0' && body[i] <= '9');
      bare += body[i];
    }
  }
  FUZZ_CHECK(bare == digits);
  if (digits.size() >= 4) FUZZ_CHECK(body.size() == digits.size() + (digits.size() - 1) / 3);
  return 0;
}
