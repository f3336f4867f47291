// The tree's command menus from kvn_menu rows: the input is split at NUL bytes into rows, each
// row's first byte its picture id and whether it is a separator, the rest its text; then a
// toolbar resource from the input's first bytes. Record building and the mnemonic search must
// take any texts and any number of rows: every record's text within its bound, a second
// preparation adding nothing, and every mnemonic answer an owner-drawn entry of the menu.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/tree/tree_menu_model.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TreeMenuRecords records;
    records.menu_load_command_map(data, size);
    MemoryMenu menu;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && menu.entry_count() < 2000; i++) {
        if (i < size && data[i] != 0)
            continue;
        if (i > start) {
            const std::uint8_t head = data[start];
            const std::string text(reinterpret_cast<const char *>(data) + start + 1, i - start - 1);
            menu.append(static_cast<std::uintptr_t>(head & 0x1F) << 16 | (i & 0xFFFF), text, head & 0x80);
        }
        start = i + 1;
    }
    records.menu_prepare(menu, 1);
    const std::size_t made = records.records().size();
    check(made == static_cast<std::size_t>(menu.entry_count()));
    for (const auto &record : records.records())
        check(record->text.size() <= kTreeMenuTextMost);
    records.menu_prepare(menu, 1);
    check(records.records().size() == made);
    for (int c = 0; c < 256; c++) {
        const auto answer = tree_menu_find_mnemonic(static_cast<char>(c), menu);
        if (answer) {
            const auto position = static_cast<int>(*answer & 0xFFFF);
            check((*answer & ~0xFFFFll) == 0x20000 && position < menu.entry_count());
            check(menu.entry(position).owner_drawn);
        }
    }
    return 0;
}
