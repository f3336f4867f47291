// Menu scripts for the manager tests: a menu source compiled by the menu writer into the bytes of
// a menu file, to be saved as a file or registered as a memory-resident one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "manager/menu/menu_file.h"
#include "manager/menu/menu_records.h"
#include "tests/foundation/test_support.h"

namespace menu_test {

inline std::string menu_file_bytes(const std::string &source)
{
    SmMenuScript script{};
    std::string error;
    EXPECT_EQ(mn_source_build(source, &script, &error), 0) << error;
    std::string bytes = test_support::written_bytes([&](KFILE *out) { return mn_file_write(out, &script); });
    while (SmMenu *menu = script.menus) {
        script.menus = menu->next;
        mn_menu_free_plain(menu);
    }
    return bytes;
}

} // namespace menu_test
