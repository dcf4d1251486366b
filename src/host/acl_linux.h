// How a run started by root judges a POSIX access ACL, on Linux: for the
// host layer's own files only.
#pragma once

#include <sys/types.h>

#include <span>

namespace talvenor {

// Whether the access ACL `acl` (the value of system.posix_acl_access, as
// the kernel stores it: a little-endian version word, 2, then entries of a
// 16-bit tag, 16-bit permissions and a 32-bit id) lets someone other than
// root write: a named user other than root, the owning group `owning_group`
// or a named group that is not root's (each within the mask), or others.
// Root's group counts as another group when `root_group_shared` (it has a
// member other than root). A value of no known form counts as such a
// grant, as nothing in it can be trusted.
bool acl_lets_others_write(std::span<const unsigned char> acl, gid_t owning_group,
                           bool root_group_shared);

}  // namespace talvenor
