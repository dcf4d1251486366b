// Windows has no root to step down from: every run is its user's own.
#include "host/identity.h"

namespace talvenor {

struct BoardIdentityJudge::State {
  std::size_t seen = 0;
};

BoardIdentityJudge::BoardIdentityJudge() : state_(new State) {}

BoardIdentityJudge::~BoardIdentityJudge() { delete state_; }

std::optional<std::string> BoardIdentityJudge::see(const std::optional<std::string>&) {
  ++state_->seen;
  return std::nullopt;
}

BoardIdentity BoardIdentityJudge::decide() {
  BoardIdentity identity;
  identity.refused.resize(state_->seen);
  return identity;
}

BoardIdentity BoardIdentityJudge::see_named(const std::optional<std::string>&) {
  BoardIdentity identity;
  identity.refused.resize(1);
  return identity;
}

}  // namespace talvenor
