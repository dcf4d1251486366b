/*
 * Table test of choose_run_instant: each row pairs an optional SOURCE_DATE_EPOCH text with the
 * seconds and the malformed flag it must give. The current time is passed in as a fixed number, so
 * a fallback can be recognised exactly.
 */
#include "common/run_instant.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(RunInstant, SourceDateEpoch) {
  constexpr std::time_t kNow = 1'000'000'000;
  struct Case {
    std::optional<std::string> value;
    std::time_t seconds;
    bool malformed;
  } cases[] = {
      {std::nullopt, kNow, false},
      {"668182029", 668182029, false},
      {"0", 0, false},
      {"253402300799", 253402300799, false},  // the last second of 9999
      {"253402300800", kNow, true},
      {"67768036191676799", kNow, true},
      {"99999999999999999999999", kNow, true},  // beyond 64 bits
      {"", kNow, true},
      {"-1", kNow, true},
      {"+5", kNow, true},
      {" 5", kNow, true},
      {"5 ", kNow, true},
      {"12abc", kNow, true},
      {"0x10", kNow, true},
  };
  for (const Case& c : cases) {
    RunInstant got = choose_run_instant(c.value, kNow);
    // value_or gives the unset row a printable label; it is the one row that falls back without
    // being malformed.
    EXPECT_EQ(got.seconds, c.seconds) << c.value.value_or("(unset)");
    EXPECT_EQ(got.epoch_malformed, c.malformed) << c.value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace talvenor
