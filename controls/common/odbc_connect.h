// Values of ODBC connect texts ("KEY=value;"): a value holding ";", "{" or "}" goes in braces,
// a "}" inside doubled, so that a password or a data-source name cannot end its attribute or
// add another; other values stay as they are. And the Windows-1252 lower case the controls put
// data-source names in.
#pragma once

#include <string>

std::string odbc_connect_value(const std::string &value);
std::string odbc_lower_case(std::string text);
