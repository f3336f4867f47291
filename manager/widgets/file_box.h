// The file box's process-wide tables, for tests: the recent directories (most recent first),
// the number of filters with a remembered directory, and forgetting both.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

const std::vector<std::string> &filebox_recent_directories();
std::size_t filebox_filter_count();
void filebox_forget_tables();
