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
// each is read: see() walks to one input (from '/', a relative path from
// the current folder's own path) and records the owner of every folder,
// link and file met. When those that are not root are one user, decide()
// takes that user's identity for good (its groups from the user database,
// or the group of the first thing it owns when it is not in it); two or
// more such users refuse the input where the second one is met; with root
// alone, an input on whose way something can be changed by other users is
// refused. Without root it does nothing. Other platforms have no such
// rule.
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
  // After decide(), an input that an input already read names (the file
  // AREAFILE gives), walked as see() walks: in a run still root, a non-root
  // owner on its way is taken as the board's user now (the notice, or the
  // failed user); in a run that took a user, another non-root owner
  // refuses it ("owned by A and by B"); with root alone, something on its
  // way that others can change refuses it. After a conflict ended the
  // judging, every such input is refused with that conflict's reason.
  // `refused` holds one element: the input's reason, if any.
  BoardIdentity see_named(const std::optional<std::string>& host_path);

 private:
  struct State;
  State* state_;
};

}  // namespace talvenor
