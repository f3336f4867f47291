// Golden texts: a test's output compared with tests/<folder>/golden/<name>.txt.
// VNT_UPDATE_GOLDEN=1 rewrites the file instead (its diff is then reviewed like any change).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

inline void expect_golden(const std::string &folder, const std::string &name, const std::string &actual)
{
    const std::string path = std::string(VNT_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".txt";
    if (const char *update = std::getenv("VNT_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

} // namespace test_support
