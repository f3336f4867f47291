// Hidden files on Windows carry the hidden attribute.
#include "tests/app/hide_file.h"

#include <windows.h>

void test_hide_file(const std::string &path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN); }
