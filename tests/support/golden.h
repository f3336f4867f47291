// Golden texts: a test's output compared with tests/<folder>/golden/<name>.txt.
// VNT_UPDATE_GOLDEN=1 rewrites the file instead (its diff is then reviewed like any change).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The sample's forms show the day's date after "Today: ": written as YYYY-MM-DD in the golden
// files, so that they hold on any day.
inline std::string mask_todays_date(std::string text)
{
    static const std::string label = "Today: ";
    auto digits = [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; ++i)
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return false;
        return true;
    };
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const size_t d = at + label.size();
        if (digits(d, 4) && d + 4 < text.size() && text[d + 4] == '-' && digits(d + 5, 2) &&
            d + 7 < text.size() && text[d + 7] == '-' && digits(d + 8, 2))
            text.replace(d, 10, "YYYY-MM-DD");
    }
    return text;
}

inline void expect_golden(const std::string &folder, const std::string &name, const std::string &given)
{
    const std::string actual = mask_todays_date(given);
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
