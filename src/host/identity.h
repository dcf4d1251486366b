// Who a run started by root runs as: the board's own user, so that the
// account that callers reach through doors and uploads can never choose
// what root reads or writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/files.h"

namespace talvenor {

struct BoardIdentity {
  // "Notice: running as %s, the owner of %s." once the run has taken the
  // board user's identity.
  std::optional<std::string> notice;
  // The user whose identity could not be taken ("Error: cannot run as %s."),
  // and why: a failure of kind kCannotSwitchUser ("its group 0 is a system
  // group", the system's text).
  std::optional<std::string> failed_user;
  Status failure;
  // For each input, in the order given: why the run may not use it ("can be
  // changed by other users"), or in a run that stays root, the very file
  // its walk ended at, which is all the run may read of it.
  std::vector<InputVerdict> verdicts;
};

// Judges the inputs of a run started by root, one after another, before
// each is read: see() walks to one input (from '/', a relative path from
// the current folder's own path) and records the owner of every folder,
// link and file met. When those that are not root are one user, decide()
// takes that user's identity for good (its groups from the user database,
// or the group of the first thing it owns when it is not in it, unless
// that is a system group); two or more such users refuse the input where
// the second one is met; with root alone, an input on whose way something
// can be changed by other users (by its mode or its ACL) is refused, and
// every other is read through the descriptor its walk ended at. decide()
// may be called before every input is seen (the DOSBox configuration,
// which says where the others are): once the run is another user, the
// later inputs are walked as that user, for the two-owner rule only.
// Without root it does nothing. Other platforms have no such rule.
class BoardIdentityJudge {
 public:
  BoardIdentityJudge();
  ~BoardIdentityJudge();
  BoardIdentityJudge(const BoardIdentityJudge&) = delete;
  BoardIdentityJudge& operator=(const BoardIdentityJudge&) = delete;

  // Walks to the next input (nullopt: one that cannot be reached). When its
  // way shows a second user besides root, a failure of kind kForeign that
  // says why the run ends there ("owned by A and by B"); the run then does
  // not read it.
  Status see(const std::optional<std::string>& host_path);
  // After the inputs seen so far: the switch (its notice once), or the
  // verdicts (one per input seen, those of earlier calls left empty).
  BoardIdentity decide();
  // After decide(), an input that an input already read names (the file
  // AREAFILE gives), walked as see() walks: in a run still root, a non-root
  // owner on its way is taken as the board's user now (the notice, or the
  // failed user); in a run that took a user, another non-root owner
  // refuses it ("owned by A and by B"); with root alone, something on its
  // way that others can change refuses it. After a conflict ended the
  // judging, every such input is refused with that conflict's reason.
  // `verdicts` holds one element: the input's verdict.
  BoardIdentity see_named(const std::optional<std::string>& host_path);
  // Whether root started the run.
  bool started_as_root() const;
  // The home folder, from the user database, of the owner of the file
  // input `index` ended at; nullopt when it has none or was not reached.
  std::optional<std::string> owner_home(std::size_t index) const;

 private:
  struct State;
  State* state_;
};

}  // namespace talvenor
