// Fuzz target for the menu file reader.
//
// The input is read as a menu file. Reading answers 0, -1, -6 or the version message and never
// reads outside the input; whatever it answers, the menus read so far hold items whose count
// matches their list, and the script frees cleanly.
#include <cstdint>
#include <cstdlib>

#include "manager/menu/menu_file.h"
#include "vnt/sm_kfile.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KFILE *file = kw_mem_open_buffer(data, static_cast<long>(size));
    if (!file)
        return 0;
    SmMenuScript script{};
    int status = mn_file_read(file, &script);
    kw_close(file, 0);
    require(status == 0 || status == -1 || status == -6 || status == 32843);
    int menus = 0;
    for (SmMenu *menu = script.menus; menu; menu = menu->next) {
        menus++;
        int items = 0;
        for (SmMenuItem *item = menu->items; item; item = item->next)
            items++;
        require(items == menu->item_count);
    }
    require(menus == script.menu_count);
    while (SmMenu *menu = script.menus) {
        script.menus = menu->next;
        mn_menu_free_plain(menu);
    }
    return 0;
}
