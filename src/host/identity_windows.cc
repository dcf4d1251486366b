// Windows has no root to step down from: every run is its user's own.
#include "host/identity.h"

namespace talvenor {

BoardIdentity take_board_identity(const std::vector<std::optional<std::string>>& inputs) {
  BoardIdentity identity;
  identity.refused.resize(inputs.size());
  return identity;
}

}  // namespace talvenor
