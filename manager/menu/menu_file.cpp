// The menu file reader and writer. A menu file is the runtime's binary record container with
// file kind 12: a file header (version word, kind), then records of type 1 (a menu: a signed
// 16-bit flag word and an attribute list) and type 2 (`count` items of the last menu: type,
// mnemonic, accelerator, flag word, each signed 16-bit, and an attribute list), ended by record
// 255. Attributes are {length byte counting its two head bytes, code, value}; a list ends with
// one zero byte. All numbers are big-endian.
//
// The reader walks records by their headers and continues at start + length whatever the body
// held; every attribute must lie inside its body and every list must end inside it, so a
// damaged file is refused with -6 and never read past.
#include "manager/menu/menu_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "vnt/sm_binfile.h"
#include "vnt/sm_messages.h"

namespace {

constexpr int kFileVersionTooOld = 32843; // SM_FILVER
constexpr int kReadFailed = -6;
constexpr int kNotMenuFile = -1;
constexpr int kRecordMenu = 1;
constexpr int kRecordItems = 2;
constexpr int kItemOrderCode = 15;
constexpr std::size_t kTextMax = 252; // 255 less the head and the NUL

int get16(const unsigned char *bytes) { return static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]); }

struct MenuCode {
    int code;
    char *SmMenu::*field;
};
const MenuCode kMenuCodes[] = {
    {1, &SmMenu::name},           {2, &SmMenu::title},         {3, &SmMenu::help_screen},
    {4, &SmMenu::entry_function}, {5, &SmMenu::exit_function}, {17, &SmMenu::ext_help_tag},
};

struct ItemCode {
    int code;
    char *SmMenuItem::*field;
};
const ItemCode kItemCodes[] = {
    {1, &SmMenuItem::name},          {3, &SmMenuItem::help_screen},    {6, &SmMenuItem::label},
    {7, &SmMenuItem::control},       {8, &SmMenuItem::submenu_name},   {9, &SmMenuItem::status_text},
    {10, &SmMenuItem::memo},         {11, &SmMenuItem::tm_class},      {12, &SmMenuItem::active_pixmap},
    {13, &SmMenuItem::inactive_pixmap}, {14, &SmMenuItem::armed_pixmap}, {16, &SmMenuItem::tool_tip},
    {17, &SmMenuItem::ext_help_tag}, {18, &SmMenuItem::hot_pixmap},    {19, &SmMenuItem::button_label},
    {20, &SmMenuItem::toolbar_name},
};

// Replaces a text with the value of an attribute: up to its NUL, or the whole value.
bool take_text(char **field, const unsigned char *value, std::size_t length)
{
    const void *nul = std::memchr(value, '\0', length);
    std::size_t size = nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - value) : length;
    auto *copy = static_cast<char *>(std::malloc(size + 1));
    if (!copy)
        return false;
    std::memcpy(copy, value, size);
    copy[size] = '\0';
    std::free(*field);
    *field = copy;
    return true;
}

// Reads one attribute list from body[*at] up to end; the callback takes {code, value, length}.
// False for a list that is malformed or a text that cannot be copied.
template <typename Take> bool read_attributes(const unsigned char *body, std::size_t end, std::size_t *at, Take take)
{
    while (*at < end) {
        std::size_t length = body[*at];
        if (length == 0) {
            ++*at;
            return true;
        }
        if (length < 2 || *at + length > end)
            return false;
        if (!take(body[*at + 1], body + *at + 2, length - 2))
            return false;
        *at += length;
    }
    return false; // the list did not end inside the body
}

bool read_menu(const unsigned char *body, std::size_t size, SmMenu *menu)
{
    if (size < 2)
        return false;
    menu->flags = get16(body) & 0xFFFF;
    std::size_t at = 2;
    return read_attributes(body, size, &at, [menu](int code, const unsigned char *value, std::size_t length) {
        for (const MenuCode &row : kMenuCodes)
            if (row.code == code)
                return take_text(&(menu->*row.field), value, length);
        return true;
    });
}

bool read_item(const unsigned char *body, std::size_t size, std::size_t *at, SmMenuItem *item)
{
    if (*at + 8 > size)
        return false;
    const unsigned char *fixed = body + *at;
    item->type = get16(fixed);
    item->mnemonic = get16(fixed + 2);
    item->accelerator = get16(fixed + 4);
    item->flags = get16(fixed + 6) & 0xFFFF;
    item->order = 100;
    *at += 8;
    return read_attributes(body, size, at, [item](int code, const unsigned char *value, std::size_t length) {
        if (code == kItemOrderCode) {
            if (length >= 2)
                item->order = get16(value);
            return true;
        }
        for (const ItemCode &row : kItemCodes)
            if (row.code == code)
                return take_text(&(item->*row.field), value, length);
        return true;
    });
}

void free_menus(SmMenuScript *script)
{
    while (SmMenu *menu = script->menus) {
        script->menus = menu->next;
        mn_menu_free_plain(menu);
    }
    script->menu_count = 0;
}

} // namespace

int mn_file_read(KFILE *file, SmMenuScript *script)
{
    script->menus = nullptr;
    script->menu_count = 0;
    BinFileHeader header{};
    if (kw_bin_read_file_header(file, &header) != 0 || header.kind != KW_KIND_MENU)
        return kNotMenuFile;
    if (header.version <= kMenuFileOldVersion)
        return kFileVersionTooOld;
    SmMenu **menu_end = &script->menus;
    SmMenu *last_menu = nullptr;
    SmMenuItem **item_end = nullptr;
    std::vector<unsigned char> body;
    for (;;) {
        BinRecordHeader record{};
        if (kw_bin_read_header(file, &record) != 0)
            break;
        if (kw_error(file))
            return kReadFailed;
        if (record.type == KW_REC_END)
            break;
        long head = record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        long length = record.length - head;
        if (length < 0)
            return kReadFailed;
        if (record.type == kRecordMenu || record.type == kRecordItems) {
            // A length beyond the file cannot be had: refuse before allocating it.
            long file_size = kw_size(file);
            if (file_size >= 0 && record.start + record.length > file_size)
                return kReadFailed;
            try {
                body.assign(static_cast<std::size_t>(length), 0);
            } catch (const std::bad_alloc &) {
                return kReadFailed;
            }
            if (length > 0 && kw_read(file, body.data(), length) != length)
                return kReadFailed;
        }
        if (record.type == kRecordMenu) {
            auto *menu = new (std::nothrow) SmMenu{};
            if (!menu)
                return kReadFailed;
            *menu_end = menu;
            menu_end = &menu->next;
            script->menu_count++;
            last_menu = menu;
            item_end = &menu->items;
            if (!read_menu(body.data(), body.size(), menu))
                return kReadFailed;
        } else if (record.type == kRecordItems) {
            // Items before any menu have nothing to belong to: the file is refused.
            if (!last_menu)
                return kReadFailed;
            std::size_t at = 0;
            for (unsigned count = 0; count < record.count; count++) {
                auto *item = new (std::nothrow) SmMenuItem{};
                if (!item) {
                    free_menus(script);
                    return kReadFailed;
                }
                *item_end = item;
                item_end = &item->next;
                last_menu->item_count++;
                if (!read_item(body.data(), body.size(), &at, item))
                    return kReadFailed;
            }
        }
        if (kw_seek(file, record.start + record.length, SEEK_SET) != record.start + record.length)
            return kReadFailed;
    }
    mn_link_submenus(script);
    return 0;
}

namespace {

void put16(std::vector<unsigned char> &out, int value)
{
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

bool put_text(std::vector<unsigned char> &out, int code, const char *text)
{
    if (!text)
        return true;
    std::size_t length = std::strlen(text);
    if (length > kTextMax)
        return false;
    out.push_back(static_cast<unsigned char>(length + 3));
    out.push_back(static_cast<unsigned char>(code));
    out.insert(out.end(), text, text + length);
    out.push_back(0);
    return true;
}

bool write_record(KFILE *file, int type, unsigned count, const std::vector<unsigned char> &body)
{
    BinRecordHeader header{};
    header.type = type;
    header.count = static_cast<unsigned short>(count);
    header.short_form = body.size() + KW_SHORT_HEADER <= KW_SHORT_MAX;
    header.length = static_cast<long>(body.size()) + (header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER);
    if (kw_bin_write_header(file, &header) != 0)
        return false;
    long size = static_cast<long>(body.size());
    return size == 0 || kw_write(file, body.data(), size) == size;
}

} // namespace

int mn_file_write(KFILE *file, const SmMenuScript *script)
{
    BinFileHeader header{};
    header.version = KW_VERSION_WORD;
    header.kind = KW_KIND_MENU;
    if (kw_bin_write_file_header(file, &header) != 0)
        return -1;
    for (const SmMenu *menu = script->menus; menu; menu = menu->next) {
        std::vector<unsigned char> body;
        put16(body, menu->flags);
        for (const MenuCode &row : kMenuCodes)
            if (!put_text(body, row.code, menu->*row.field))
                return -1;
        body.push_back(0);
        if (!write_record(file, kRecordMenu, 0, body))
            return -1;
        if (!menu->items)
            continue;
        body.clear();
        unsigned count = 0;
        for (const SmMenuItem *item = menu->items; item; item = item->next, count++) {
            if (count == 0xFFFF)
                return -1;
            put16(body, item->type);
            put16(body, item->mnemonic);
            put16(body, item->accelerator);
            put16(body, item->flags);
            for (const ItemCode &row : kItemCodes)
                if (!put_text(body, row.code, item->*row.field))
                    return -1;
            if (item->order != 100) {
                body.push_back(4);
                body.push_back(kItemOrderCode);
                put16(body, item->order);
            }
            body.push_back(0);
        }
        if (!write_record(file, kRecordItems, count, body))
            return -1;
    }
    return kw_bin_write_end(file, -1);
}

int mn_file_error_text(char *buffer, int size, int code, const char *name)
{
    if (code == 0)
        return 0;
    int message = 32812, result = -4; // SM_KSERR
    if (code == -6) {
        message = 32769; // SM_MALLOC
        result = -5;
    } else if (code == -5) {
        message = 32811; // SM_KSDATA
        result = -1;
    } else if (code == -3) {
        message = 32813; // SM_KSNONE
        result = -2;
    }
    if (!buffer || size <= 0)
        return result;
    const char *text = sm_msg_get(message);
    if (name)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s (%s)", text ? text : "", name);
    else
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text ? text : "");
    return result;
}
