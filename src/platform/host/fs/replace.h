/*
** replace.h - writing a file whole or not at all: a copy is written beside
** its target under a temporary name and renamed over the target only when
** every byte is written.
**
** The temporary is created in the target's own directory (so the rename
** stays on one file system) with a name the DOS view never lists
** (isReplacementName).  Over an existing target it is given the target's
** mode, owner and group where the host allows it, and its DOS attributes
** with archive set.  Until the rename the old target is untouched; after a
** failure the temporary is removed and the old target stays.  A target
** that was a hard link is replaced by a new file; the disk needs room for
** both versions while the copy is written.
*/
#ifndef TRAX_HOST_FS_REPLACE_H
#define TRAX_HOST_FS_REPLACE_H

#include <string>

#include "platform/host/fs/drives.h"

namespace host {

/* true for a host name of the temporaries (".~trax-" 8 hex digits ".tmp"):
** the listing of a directory leaves such names out. */
bool isReplacementName(const char* name);

class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { abandon(); }

    /* Creates the temporary for the file `target` names (resolveDosPath;
    ** existing or not).  `append`: it begins with the target's bytes, a
    ** Ctrl-Z at their end dropped.  The descriptor to write to, or -1 with
    ** errno; refusedByDos() then tells a refusal by the DOS rules (a
    ** read-only target, a link, not a file) from a failure of the host. */
    int begin(HostPath& target, bool append);

    bool refusedByDos() const { return refused_; }

    /* Closes the descriptor and renames the temporary over the target (a
    ** new target: only when no entry of its name came meanwhile).  `target`
    ** then names the new file.  false with errno when any step failed; the
    ** temporary is gone then and the old target stays. */
    bool commit(HostPath& target);

    /* Closes and removes the temporary, when there is one. */
    void abandon();

private:
    LevelRef level_;       /* the directory of the target and the temporary */
    std::string tempName_; /* empty when there is no temporary */
    int fd_ = -1;
    bool existing_ = false; /* the target existed when the copy began */
    bool refused_ = false;
};

} // namespace host

#endif
