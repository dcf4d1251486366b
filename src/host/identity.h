// Who a run started by root runs as: the board's own user, so that the
// account that callers reach through doors and uploads can never choose
// what root reads or writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvenor {

struct BoardIdentity {
  // "Notice: running as %s, the owner of %s." once the run has taken the
  // board user's identity.
  std::optional<std::string> notice;
  // The user whose identity could not be taken ("Error: cannot run as %s.").
  std::optional<std::string> failed_user;
  // For each input, in the order given: why the run may not use it, if so
  // ("owned by A and by B", "can be changed by other users").
  std::vector<std::optional<std::string>> refused;
};

// Judges the inputs of a run started by root, one after another, before
// each is read (see take_board_identity for the rules): see() walks to one
// input (from '/', a relative path from the current folder's own path) and
// records the owners met; decide() takes the board user's identity or says
// which inputs may not be used. Without root it does nothing. Other
// platforms have no such rule.
class BoardIdentityJudge {
 public:
  BoardIdentityJudge();
  ~BoardIdentityJudge();
  BoardIdentityJudge(const BoardIdentityJudge&) = delete;
  BoardIdentityJudge& operator=(const BoardIdentityJudge&) = delete;

  // Walks to the next input (nullopt: one that cannot be reached). When its
  // way shows a second user besides root, the reason the run ends there
  // ("owned by A and by B"); the run then does not read it.
  std::optional<std::string> see(const std::optional<std::string>& host_path);
  // After every input: the switch, or the refusals (one per input seen).
  BoardIdentity decide();

 private:
  struct State;
  State* state_;
};

// The same for inputs that are all known at once.
BoardIdentity take_board_identity(const std::vector<std::optional<std::string>>& inputs);

}  // namespace talvenor
