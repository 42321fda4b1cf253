// The engine header check, compiled as C++: the header must stay warning-free there too.
#include "tests/engine/api/header_check.c"
