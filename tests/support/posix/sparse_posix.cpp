// A sparse file on POSIX: truncate leaves the new length a hole.
#include <cerrno>
#include <cstring>

#include <sys/types.h>
#include <unistd.h>

#include "tests/support/sparse_file.h"

namespace test_support {

std::string grow_sparse(const std::string &path, std::uintmax_t size)
{
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        return std::strerror(errno);
    return {};
}

} // namespace test_support
