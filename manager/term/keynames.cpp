// Key names: turning the names of logical keys ("XMIT", "PF3", "Ctrl-a") into key codes and
// key codes back into names and key-top labels.
//
// The name table lists every named key in search order; the family table covers the numbered
// families. Codes are returned in canonical form (sm_key_compose), so that "SHIFT-PF3" and
// "SPF3" give the same code and a control character is its own code, not a letter with Ctrl.
// Naming decomposes again, so that code 1 is shown as "Ctrl-A" and SPF3 as "SPF3".
#include "vnt/sm_keys.h"

#include <cstdio>
#include <cstring>

#include "manager/term/keysets.h"
#include "vnt/sm_memory.h"

namespace {

struct KeyNameRow {
    const char *name;
    LogicalKey code;
};

// Consecutive named keys run up by one from CLWIN to EOLN and from MDBL to SLALL.
constexpr const char *kNamed1[] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT", "XMIT", "HELP", "FHLP", "CSHLP", "BKSP", "TAB", "NL",
    "BACK", "HOME", "NCARD", "DELE", "INS", "LP", "FERA", "CLR", "SPGU", "SPGD", "PCARD",
    "LSHF", "RSHF", "LARR", "RARR", "DARR", "UARR", "LWRD", "RWRD", "REFR", "EMOH", "INSL",
    "DELL", "ZOOM", "SFTS", "MTGL", "VWPT", "MOUS", "MNBR", "CYCL", "DBUG", "WMODE", "WTAB",
    "WNL", "ITSEL", "BOLN", "EOLN"};
constexpr const char *kNamed2[] = {
    "MDBL", "OPTDN", "BOFD", "EOFD", "ADDM", "EXT", "EXTD", "EXTU", "EXTL", "EXTR", "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL"};
constexpr KeyNameRow kSpecial[] = {
    {"ABORT", ABORT}, {"SFTN", SFTN}, {"SFTP", SFTP}, {"ALSYS", ALSYS}};

static_assert(CLWIN + sizeof(kNamed1) / sizeof(kNamed1[0]) - 1 == EOLN);
static_assert(MDBL + sizeof(kNamed2) / sizeof(kNamed2[0]) - 1 == SLALL);

struct FamilyRow {
    const char *prefix;
    int limit;
    int first;
    LogicalKey (*code)(int n);
};

constexpr FamilyRow kFamilies[] = {
    {"PF", 31, 1, [](int n) { return SM_PF(n); }},
    {"SPF", 31, 1, [](int n) { return SM_SPF(n); }},
    {"SFT", 31, 1, [](int n) { return SM_SFT(n); }},
    {"APP", 63, 0, [](int n) { return SM_APP(n); }},
};

constexpr int kMaxNameLength = 9;
constexpr int kMaxPrefixLength = 6;

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A key name ends at the end of the text or at any character that cannot continue a name.
bool is_separator(char c)
{
    return c == '\0' || !(is_letter(c) || is_digit(c));
}

bool is_modifier_separator(char c)
{
    return c == '-' || c == '+' || c == '&';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Family keys carry QK_FKEY and one of the family tags 1 (PF/SPF), 2 (APP), 3 (ALT), 5 (SFT)
// in their low bits; AUTO_KEY has QK_FKEY too but is no family key.
bool is_family(LogicalKey key)
{
    int tag = key & 0x1f;
    return (key & QK_FKEY) && (tag == 1 || tag == 2 || tag == 3 || tag == 5);
}

LogicalKey lookup_name(const char *name)
{
    for (size_t i = 0; i < sizeof(kNamed1) / sizeof(kNamed1[0]); i++)
        if (std::strcmp(kNamed1[i], name) == 0)
            return CLWIN + static_cast<int>(i);
    for (size_t i = 0; i < sizeof(kNamed2) / sizeof(kNamed2[0]); i++)
        if (std::strcmp(kNamed2[i], name) == 0)
            return MDBL + static_cast<int>(i);
    for (const KeyNameRow &row : kSpecial)
        if (std::strcmp(row.name, name) == 0)
            return row.code;
    if (std::strlen(name) == 4 && std::strncmp(name, "ALT", 3) == 0 && is_letter(name[3]))
        return SM_ALT_LETTER(name[3]);
    if (std::strcmp(name, "AUTO") == 0)
        return AUTO_KEY;
    return -1;
}

// Reads the modifier prefixes; answers their bits in character form and advances the text.
int read_modifiers(const char *&p)
{
    int modifiers = 0;
    for (;;) {
        int length = 0;
        while (length < kMaxPrefixLength && p[length] && !is_modifier_separator(p[length]))
            length++;
        if (length == 0 || !is_modifier_separator(p[length]))
            return modifiers;
        char word[kMaxPrefixLength + 1];
        for (int i = 0; i < length; i++)
            word[i] = upper(p[i]);
        word[length] = '\0';
        if (std::strcmp(word, "ALT") == 0)
            modifiers |= QK_ALT_1;
        else if (std::strcmp(word, "CTRL") == 0)
            modifiers |= QK_CTRL_1;
        else if (std::strcmp(word, "SHIFT") == 0)
            modifiers |= QK_SHFT_1;
        else
            return modifiers;
        p += length + 1;
    }
}

// Reads the key itself; answers its code without modifiers and sets `end`, or -1.
LogicalKey read_key(const char *p, const char *&end)
{
    if (!*p)
        return -1;
    if (is_separator(p[1])) {
        end = p + 1;
        return static_cast<unsigned char>(p[0]);
    }
    int letters = 0;
    while (is_letter(p[letters]))
        letters++;
    if (letters == 0 || letters > kMaxNameLength)
        return -1;
    char name[kMaxNameLength + 1];
    for (int i = 0; i < letters; i++)
        name[i] = upper(p[i]);
    name[letters] = '\0';

    const char *q = p + letters;
    LogicalKey key = lookup_name(name);
    if (key < 0) {
        for (const FamilyRow &family : kFamilies) {
            if (std::strcmp(family.prefix, name) != 0)
                continue;
            while (*q == ' ' || *q == '\t')
                q++;
            if (!is_digit(*q))
                return -1;
            int n = 0;
            while (is_digit(*q) && n <= family.limit)
                n = n * 10 + (*q++ - '0');
            if (n < family.first || n > family.limit)
                return -1;
            key = family.code(n);
            break;
        }
    }
    if (key < 0 || q - p > kMaxNameLength || !is_separator(*q))
        return -1;
    end = q;
    return key;
}

constexpr int kFamilyModifiers = QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2;
constexpr int kCharModifiers = QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1;

// The name of a named or special key from the name table; null when it has none.
const char *table_name(LogicalKey key)
{
    if (key >= CLWIN && key <= EOLN)
        return kNamed1[key - CLWIN];
    if (key >= MDBL && key <= SLALL)
        return kNamed2[key - MDBL];
    for (const KeyNameRow &row : kSpecial)
        if (row.code == key)
            return row.name;
    return nullptr;
}

} // namespace

extern "C" {

void sm_key_split(LogicalKey key, LogicalKey *base, int *modifiers)
{
    int mask = is_family(key) ? kFamilyModifiers : kCharModifiers;
    if (base)
        *base = key & ~mask;
    if (modifiers)
        *modifiers = key & mask;
}

LogicalKey sm_key_decompose(LogicalKey key)
{
    if (key < 0 || key == AUTO_KEY)
        return key;
    LogicalKey base;
    int modifiers;
    sm_key_split(key, &base, &modifiers);
    if (is_family(key)) {
        int tag = base & 0x1f;
        if (tag == 3) // ALT letter: the lower-case letter with Alt (and the others in char form)
            return (((base >> 8) & 0xff) | 0x20) | QK_ALT_1 | (modifiers << 4);
        if (tag == 1 && !(base & 0x2000)) // SPF n: PF n with Shift
            return base | 0x2000 | modifiers | QK_SHFT_2;
        return key;
    }
    if (base >= 'A' && base <= 'Z')
        return (base + 32) | modifiers | QK_SHFT_1;
    if (base < 32) {
        int letter = base + 64;
        if (letter >= 'A' && letter <= 'Z')
            letter += 32;
        return letter | modifiers | QK_CTRL_1;
    }
    return key;
}

const char *sm_key_name(LogicalKey key)
{
    char *out = sm_scratch_buf();
    out[0] = '\0';
    if (key == AUTO_KEY) {
        std::strcpy(out, "AUTO");
        return out;
    }
    if (key < 0)
        return out;
    LogicalKey base;
    int modifiers;
    LogicalKey composed = sm_key_compose(key);
    sm_key_split(composed, &base, &modifiers);
    bool family = is_family(composed);
    if (family)
        modifiers <<= 4;
    if (!family && base < 32) {
        modifiers |= QK_CTRL_1;
        base += 64;
    }
    char prefix[24] = "";
    if (modifiers & QK_ALT_1)
        std::strcat(prefix, "Alt-");
    if (modifiers & QK_CTRL_1)
        std::strcat(prefix, "Ctrl-");
    if (modifiers & QK_SHFT_1)
        std::strcat(prefix, "Shift-");
    const int size = 256;
    if (!family && base < 256) {
        std::snprintf(out, size, "%s%c", prefix, static_cast<char>(base));
        return out;
    }
    if (const char *name = table_name(base)) {
        std::snprintf(out, size, "%s%s", prefix, name);
        return out;
    }
    if (!family)
        return out;
    int number = (base >> 8) & 0x1f;
    switch (base & 0x1f) {
    case 1:
        std::snprintf(out, size, "%s%s%d", prefix, (base & 0x2000) ? "PF" : "SPF", number);
        break;
    case 5:
        std::snprintf(out, size, "%sSFT%d", prefix, number);
        break;
    case 2:
        std::snprintf(out, size, "%sAPP%d", prefix, ((base >> 8) & 0x3f) ^ 0x20);
        break;
    case 3:
        std::snprintf(out, size, "%sALT%c", prefix, static_cast<char>(((base >> 8) & 0xff) | 0x20));
        break;
    default:
        break;
    }
    return out;
}

const char *sm_key_label_lookup(LogicalKey key)
{
    // The first entry with the key in the first active set that has one decides, even when it
    // carries no label: a later set's labels do not shine through an unlabelled key.
    for (const KeySet *set = sm_keyset_first(); set; set = set->next) {
        if (!(set->flags & KEYSET_ACTIVE))
            continue;
        for (int i = 0; i < set->count; i++)
            if (set->entries[i].key == key)
                return set->entries[i].label;
    }
    return nullptr;
}

const char *sm_keytop_label(LogicalKey key) { return sm_key_label_lookup(key); }

const char *sm_keylabel(LogicalKey key)
{
    const char *label = sm_key_label_lookup(key);
    if (!label)
        return sm_key_name(key);
    char *out = sm_scratch_buf();
    std::snprintf(out, 256, "%s", label);
    return out;
}

LogicalKey sm_key_integer(const char *text)
{
    const char *cursor = text;
    return sm_key_parse(&cursor);
}

LogicalKey sm_key_parse(const char **cursor) { return sm_keyname_parse(cursor); }

LogicalKey sm_key_compose(LogicalKey key)
{
    if (key < 0)
        return key;
    int base, modifiers;
    if (is_family(key)) {
        modifiers = key & (QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2);
        base = key & ~(QK_SHFT_2 | QK_CTRL_2 | QK_ALT_2);
        if ((base & 0x1f) == 3 && modifiers) {
            // An ALT-letter with further modifiers becomes the lower-case letter with Alt.
            modifiers = QK_ALT_1 | (modifiers << 4);
            base = (base >> 8) | 0x20;
        } else {
            if ((base & 0x1f) == 1 && (modifiers & QK_SHFT_2)) {
                base &= ~0x2000; // Shift on PF n is SPF n; on SPF n it is dropped
                modifiers &= ~QK_SHFT_2;
            }
            return base | modifiers;
        }
    } else {
        modifiers = key & (QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
        base = key & ~(QK_SHFT_1 | QK_CTRL_1 | QK_ALT_1);
    }
    if (modifiers == QK_ALT_1 && base >= 'a' && base <= 'z')
        return SM_ALT_LETTER(base - 32);
    if (modifiers & QK_SHFT_1) {
        if (base >= 'a' && base <= 'z') {
            base -= 32;
            modifiers &= ~QK_SHFT_1;
        } else if (base >= 'A' && base <= 'Z') {
            modifiers &= ~QK_SHFT_1;
        }
    }
    if (modifiers & QK_CTRL_1) {
        if (base >= 64 && base <= 126) {
            base &= ~0x60;
            modifiers &= ~QK_CTRL_1;
        } else if (base < 32 || base == 127) {
            modifiers &= ~QK_CTRL_1;
        }
    }
    return base | modifiers;
}

LogicalKey sm_keyname_parse(const char **cursor)
{
    if (!cursor || !*cursor)
        return -1;
    const char *p = *cursor;
    int modifiers = read_modifiers(p);
    const char *end = nullptr;
    LogicalKey key = read_key(p, end);
    if (key < 0)
        return -1;
    if (is_family(key))
        modifiers >>= 4;
    *cursor = end;
    return sm_key_compose(key | modifiers);
}

} // extern "C"
