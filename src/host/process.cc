// The parts of the process services that every host shares.
#include "host/process.h"

#include <exception>
#include <new>

namespace talvenor {

bool terminating_for_memory() {
  std::exception_ptr current = std::current_exception();
  if (!current) return true;  // not even the exception could be made
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace talvenor
