// A large file of zeros for tests of positions past 2 and 4 GB, made as a hole where the file
// system keeps one (sparse), so it costs no disk space.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// Sets the length of the existing file at path to size, the bytes past its end zeros kept as a
// hole. Answers an empty text, or why the file system would not do it. On Windows the C
// runtime's ftruncate (std::filesystem::resize_file) refuses to grow a file past the volume's
// free space, sparse or not ("File too large"), so the file is grown through the system.
std::string grow_sparse(const std::string &path, std::uintmax_t size);

} // namespace test_support
