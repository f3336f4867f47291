// Fuzz target for report screens: the report-structure stream in their key-61 records, read with
// the report writer's hook installed.
//
// An input that starts as a screen file ("KW") is read as one; any other input is taken as the
// stream itself and stored, in records of 252 bytes, in a small report screen (fields, a
// display text, a box, a layout area), which is written and read back as a file, so that the
// fuzzer reaches the item builders at once. Then, as when a report screen opens, the tree is
// read from the records (a bad stream leaves the screen without one), the item table is built
// and every record made into a printable item; the tree is stored, read from the stored records
// into another screen and stored again, which must give the same records; and the screen is
// printed as source and built from it, which must give the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "property/core/pr_shared.h"
#include "report/items/rw_items.h"
#include "report/props/rw_props.h"
#include "report/source/rw_source.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"

namespace {

void require_at(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "rw_tree_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define require(condition) require_at((condition), __LINE__)

const char *const kBase = "screen height=8 width=30\n"
                          "field 1 start_row=1 start_column=2 length=6 array_size=2\n"
                          "  edit name \"amount\"\n"
                          "  placement align=4 role=total source=\"price\" reset=\"g\" second=\"\" group=1\n"
                          "label start_row=3 start_column=1 text=\"Total\"\n"
                          "box start_row=0 start_column=0 end_row=6 end_column=20\n"
                          "box start_row=4 start_column=0 end_row=4 end_column=29 flags=0x0020\n";

std::vector<unsigned char> write_out(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    require(file != nullptr);
    require(screen_write(screen, file, 0) == 0);
    const long size = kw_size(file);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
    kw_seek(file, 0, 0);
    if (size > 0)
        require(kw_read(file, bytes.data(), size) == size);
    kw_close(file, 0);
    return bytes;
}

int load(const unsigned char *data, std::size_t size, SmScreen **out)
{
    static const unsigned char nothing[1] = {0};
    KFILE *file = kw_mem_open_buffer(size ? data : nothing, static_cast<long>(size));
    const int result = screen_file_load(file, out);
    if (file)
        kw_close(file, 0);
    return result;
}

// The base screen with the stream in its records, as file bytes.
std::vector<unsigned char> wrapped(const uint8_t *data, std::size_t size)
{
    SmScreen *screen = nullptr;
    std::string error;
    require(screen_source_build(kBase, &screen, &error) == 0);
    std::vector<unsigned char> list = rw_tree_records(std::vector<unsigned char>(data, data + size));
    if (!list.empty()) {
        list.push_back(2);
        list.push_back(0);
    }
    list.push_back(0);
    require(edit_list_attach(screen, list.data(), static_cast<long>(list.size())) == 0);
    std::vector<unsigned char> bytes = write_out(screen);
    screen_free(screen);
    return bytes;
}

std::vector<unsigned char> tree_run(SmScreen *screen)
{
    std::vector<unsigned char> out;
    for (const unsigned char *p = edit_list_data(screen->head.ext); *p; p += *p)
        if (p[1] == 61 || (p[0] == 2 && p[1] == 0))
            out.insert(out.end(), p, p + *p);
    return out;
}

void make_items(SmScreen *screen)
{
    SmScreen *previous = screen_set_current(screen);
    RwItemTable *table = rw_item_table_build(0);
    for (int i = 0; table && i < table->count; i++) {
        for (int code : {1, 2, 3, 5, 6, 9, 12, 2049, 2050, 2051, 2054}) {
            const char *text = nullptr;
            int value = 0;
            rw_item_info(table, i, code, code == 12 ? static_cast<void *>(&value) : static_cast<void *>(&text));
        }
        rw_item_free(rw_item_make(table, i, 80));
    }
    rw_item_table_free(table);
    screen_set_current(previous);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (screen_source_hooks_install(), pr_builtin_install(), rw_prop_register(),
                               rw_source_install(), true);
    (void)ready;
    const bool file = size >= 2 && data[0] == 'K' && data[1] == 'W';
    const std::vector<unsigned char> image = file ? std::vector<unsigned char>(data, data + size) : wrapped(data, size);
    SmScreen *screen = nullptr;
    if (load(image.data(), image.size(), &screen) != 0) {
        require(screen == nullptr);
        return 0;
    }
    if (rw_tree_load(screen)) {
        make_items(screen);
        RwNode *tree = rw_screen_tree(screen);
        require(tree != nullptr);
        // A tree whose items no longer fit the stored form (an attribute or a node's edits of
        // more than 65535 bytes) is not stored, and the records stay.
        if (rw_tree_store(screen, tree) == 0) {
            std::vector<unsigned char> stored = tree_run(screen);
            SmScreen *again = nullptr;
            std::string error;
            require(screen_source_build("screen height=2 width=2\n", &again, &error) == 0);
            std::vector<unsigned char> list = stored;
            list.push_back(0);
            require(edit_list_attach(again, list.data(), static_cast<long>(list.size())) == 0);
            require(rw_tree_load(again) == 1);
            require(rw_tree_store(again, rw_screen_tree(again)) == 0);
            require(tree_run(again) == stored);
            screen_free(again);
        }
    }
    const std::vector<unsigned char> first = write_out(screen);
    const std::string source = screen_source_print(screen);
    screen_free(screen);
    SmScreen *built = nullptr;
    std::string error;
    require(screen_source_build(source, &built, &error) == 0);
    require(write_out(built) == first);
    screen_free(built);
    return 0;
}
