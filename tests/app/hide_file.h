// Makes a file hidden: on Windows by its attribute; elsewhere its leading dot already does it.
#pragma once

#include <string>

void test_hide_file(const std::string &path);
