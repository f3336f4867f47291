// Control-string tables: one application-wide table and one optional table per screen, each a
// run of {key, label, control string} entries ended by key 0. An entry owns one allocation
// holding its control string and NUL, then its label and NUL; a screen's table carries an owned
// leading slot that survives reallocation (see screen/screenfile/screen_file.h).
//
// Without a menu manager the application table starts as the built-in defaults (top form,
// system command, go to form, resize window); it is copied into allocated entries the first
// time it is written.
#include <cstring>

#include "manager/menu/menu_services.h"
#include "manager/control/qel_mode.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/sm_screen.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

namespace {

constexpr std::size_t kPairMax = 254;
constexpr int kMessageMalloc = 32769;

struct DefaultBinding {
    int key;
    const char *label;
    const char *control;
};
const DefaultBinding kDefaults[] = {
    {SM_SPF(1), "&Top Form", "^qm_gotop"},
    {SM_SPF(2), "System &Command", "^qm_system"},
    {SM_SPF(3), "&Goto Form", "^qm_goform"},
    {SM_SPF(9), "&Resize window", "^qm_winsize"},
};

ControlStringTable *application_table = nullptr;
bool application_default = false;

int entry_count(const ControlStringTable *table)
{
    int count = 0;
    if (table)
        while (table->entries[count].key)
            count++;
    return count;
}

// A table of `count` entries (plus the terminator), zeroed, with the leading slot given.
ControlStringTable *table_new(int count, void *leading)
{
    std::size_t size = sizeof(ControlStringTable) + sizeof(ControlStringEntry) * static_cast<std::size_t>(count);
    auto *table = static_cast<ControlStringTable *>(sm_fmalloc(size));
    if (!table)
        return nullptr;
    std::memset(table, 0, size);
    table->leading = leading;
    return table;
}

void table_free(ControlStringTable *table)
{
    if (!table)
        return;
    for (ControlStringEntry *entry = table->entries; entry->key; entry++)
        sm_ffree(entry->control);
    sm_ffree(table->leading);
    sm_ffree(table);
}

// The block of an entry: control string, NUL, label and NUL. Null when it is too long or memory
// ran out (the message is shown).
char *entry_block(const char *text, const char *label, char **label_at)
{
    std::size_t control_size = std::strlen(text) + 1;
    std::size_t label_size = label ? std::strlen(label) + 1 : 0;
    char *block = control_size + label_size <= kPairMax
                      ? static_cast<char *>(sm_fmalloc(control_size + label_size))
                      : nullptr;
    if (!block) {
        sm_fqui_msg(kMessageMalloc, nullptr);
        return nullptr;
    }
    std::memcpy(block, text, control_size);
    if (label)
        std::memcpy(block + control_size, label, label_size);
    *label_at = label ? block + control_size : nullptr;
    return block;
}

// The defaults as an allocated table; null when memory ran out.
bool materialise_defaults()
{
    ControlStringTable *table = table_new(static_cast<int>(std::size(kDefaults)), nullptr);
    if (!table)
        return false;
    int made = 0;
    for (const DefaultBinding &binding : kDefaults) {
        char *label = nullptr;
        char *block = entry_block(binding.control, binding.label, &label);
        if (!block) {
            table_free(table);
            return false;
        }
        table->entries[made++] = ControlStringEntry{binding.key, label, block};
    }
    application_table = table;
    application_default = false;
    return true;
}

const char *find_in(const ControlStringTable *table, int key)
{
    if (!table)
        return nullptr;
    for (const ControlStringEntry *entry = table->entries; entry->key; entry++)
        if (entry->key == key)
            return entry->control;
    return nullptr;
}

const char *find_default(int key)
{
    for (const DefaultBinding &binding : kDefaults)
        if (binding.key == key)
            return binding.control;
    return nullptr;
}

const char *find_application(int key)
{
    return application_default ? find_default(key) : find_in(application_table, key);
}

// Stores into (or deletes from) a table; the table may be replaced.
int store_in(ControlStringTable *&table, int key, const char *label, const char *text)
{
    bool remove = !text || !*text;
    char *label_at = nullptr;
    char *block = nullptr;
    if (!remove && !(block = entry_block(text, label, &label_at)))
        return -5;
    int count = entry_count(table);
    for (int i = 0; i < count; i++) {
        ControlStringEntry &entry = table->entries[i];
        if (entry.key != key)
            continue;
        sm_ffree(entry.control);
        if (remove) {
            std::memmove(&table->entries[i], &table->entries[i + 1],
                         sizeof(ControlStringEntry) * static_cast<std::size_t>(count - i));
        } else {
            entry.control = block;
            entry.label = label_at;
        }
        return 0;
    }
    if (remove)
        return 0;
    ControlStringTable *grown = table_new(count + 1, table ? table->leading : nullptr);
    if (!grown) {
        sm_ffree(block);
        sm_fqui_msg(kMessageMalloc, nullptr);
        return -5;
    }
    if (count)
        std::memcpy(grown->entries, table->entries, sizeof(ControlStringEntry) * static_cast<std::size_t>(count));
    grown->entries[count] = ControlStringEntry{key, label_at, block};
    if (table) // the entries and the leading slot moved to the new table
        sm_ffree(table);
    table = grown;
    return 0;
}

} // namespace

void qm_ctrl_reset_application()
{
    if (!application_default)
        table_free(application_table);
    application_table = nullptr;
    application_default = !sm_menu_manager_installed();
}

bool qm_ctrl_application_is_default() { return application_default; }

int qm_ctrl_largest_key(const SmScreen *screen)
{
    int largest = 0;
    if (!screen && application_default) {
        for (const DefaultBinding &binding : kDefaults)
            largest = binding.key > largest ? binding.key : largest;
        return largest;
    }
    const auto *table = screen ? static_cast<const ControlStringTable *>(screen->ctrl_strings) : application_table;
    for (int i = 0, count = entry_count(table); i < count; i++)
        largest = table->entries[i].key > largest ? table->entries[i].key : largest;
    return largest;
}

const char *qm_find_ctrl(int key)
{
    if (sm_cur_screen)
        if (const char *found = find_in(static_cast<ControlStringTable *>(sm_cur_screen->ctrl_strings), key))
            return found;
    return find_application(key);
}

int qm_ctrl_store(SmScreen *screen, int key, const char *label, const char *text, bool application)
{
    if (key == 0)
        return -5;
    if (application) {
        if (application_default && !materialise_defaults())
            return -5;
        return store_in(application_table, key, label, text);
    }
    if (!screen)
        return -5;
    auto *table = static_cast<ControlStringTable *>(screen->ctrl_strings);
    int status = store_in(table, key, label, text);
    screen->ctrl_strings = table;
    return status;
}

extern "C" {

char *sm_getqctrl(int key, int flag)
{
    const char *found = flag ? find_application(key)
                             : (sm_cur_screen ? find_in(static_cast<ControlStringTable *>(sm_cur_screen->ctrl_strings), key)
                                              : nullptr);
    return const_cast<char *>(found);
}

int sm_putqctrl(int key, const char *text, int flag)
{
    return qm_ctrl_store(sm_cur_screen, key, nullptr, text, flag != 0);
}

char *sm_getqctrl_screen(SmScreen *screen, int key)
{
    return screen ? const_cast<char *>(find_in(static_cast<ControlStringTable *>(screen->ctrl_strings), key)) : nullptr;
}

int sm_putqctrl_screen(SmScreen *screen, int key, const char *text)
{
    return qm_ctrl_store(screen, key, nullptr, text, false);
}

} // extern "C"
