// A name with a leading dot is hidden here: nothing more to do.
#include "tests/app/hide_file.h"

void test_hide_file(const std::string &) {}
