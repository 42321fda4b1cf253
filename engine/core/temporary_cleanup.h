// Named temporary outputs that a signal must not leave behind.
//
// Where the file system cannot make an unnamed file, an output is written under a temporary name
// beside its target. Such names are registered here while they exist; a handler of SIGTERM,
// SIGHUP, SIGINT and SIGPIPE removes them and then lets the signal take its usual course. A
// handler is only installed for a signal that still has its default action, so that a program's
// own handler (qx's break key) keeps working; a temporary left by SIGKILL is found by its name and
// its lapsed lock at the next write of the same output.
#pragma once

#include <string>

namespace qxe {

// Registers a path; returns a slot for forget_temporary, or -1 when every slot is taken (the
// file is then only found later as a stale temporary).
int remember_temporary(const std::string &path);
void forget_temporary(int slot);

}  // namespace qxe
