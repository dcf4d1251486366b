// Windows has no root to step down from: every run is its user's own.
#include "host/identity.h"

namespace talvenor {

// Counts the see() calls, which is all that decide() needs here.
struct BoardIdentityJudge::State {
  std::size_t seen = 0;
};

BoardIdentityJudge::BoardIdentityJudge() : state_(new State) {}

BoardIdentityJudge::~BoardIdentityJudge() { delete state_; }

// The path is not looked at: an absent one counts like any other, and the answer is always
// success.
Status BoardIdentityJudge::see(const std::optional<std::string>&) {
  ++state_->seen;
  return Status();
}

BoardIdentity BoardIdentityJudge::decide() {
  BoardIdentity identity;
  // One default verdict for each see() call: three calls give three.
  identity.verdicts.resize(state_->seen);
  return identity;
}

BoardIdentity BoardIdentityJudge::see_named(const std::optional<std::string>&) {
  BoardIdentity identity;
  // Answers for its own input alone; seen is neither read nor raised.
  identity.verdicts.resize(1);
  return identity;
}

bool BoardIdentityJudge::started_as_root() const { return false; }

std::optional<std::string> BoardIdentityJudge::owner_home(std::size_t) const {
  return std::nullopt;
}

}  // namespace talvenor
