// Display names of the engine's format codes, used in messages ("<name> is not supported").
#pragma once

#include <string>

namespace qxe {

// The name of a format code, or "" for a code the engine does not know.
std::string format_display_name(int code);

}  // namespace qxe
