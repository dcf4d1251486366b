// Byte sinks for the two output routes (console and standard output): the
// interface the console writes to, and sinks that need no host.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

class Output {
 public:
  virtual ~Output() = default;
  // Writes all bytes; failures are not reported (nothing useful can be done
  // when the console itself cannot be written).
  virtual void write(std::string_view bytes) = 0;
};

// Outside a UTF-8 locale, bytes 80h to 9Fh are control codes to some
// terminals (9Bh acts as ESC [): what passes through here shows them as
// '?'. Everything else passes unchanged.
class C1SafeOutput final : public Output {
 public:
  explicit C1SafeOutput(Output& out) : out_(out) {}
  void write(std::string_view bytes) override;

 private:
  Output& out_;
};

// The bytes with every 80h to 9Fh as '?'.
std::string without_c1_controls(std::string_view bytes);

// Collects the bytes, for tests.
class StringOutput final : public Output {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace talvenor
