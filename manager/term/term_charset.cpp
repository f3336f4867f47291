// Character sets and the translation table of a character terminal (see term_charset.h).
//
// The table is outside input (a video file): a table shorter than its 512 bytes translates the
// codes it leaves out to themselves, so a damaged file can lose line drawing but never text.
#include "manager/term/term_charset.h"

#include "manager/term/term_attrs.h"
#include "manager/term/video_strings.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_memory.h"

namespace {

// Maps each character code to a set and a byte from a table read once at set-up, and switches the
// terminal's set only when the tracked one differs. Callers translate a character first, then
// select the set it names. The set-up reads the attribute words of term_attrs, so these must be
// filled before it runs.
constexpr int kCapTable = PI_VCAP_CHAR_TABLE;
constexpr int kCapSetAttrs = 71;
constexpr int kCapHighSets = 54; // 54 + n selects set n above 3
constexpr int kSetAttrWords = 7;
constexpr int kLineDrawingSet = 1;

TermChar table[256];
bool table_used;
unsigned set_attr[kSetAttrWords];
bool set_attr_used;
int current_set;
unsigned underline_emulation;

} // namespace

void sm_term_charset_init()
{
    const int length = sm_video_string_length(kCapTable);
    table_used = length > 0;
    for (int c = 0; c < 256; c++) {
        table[c] = TermChar{0, static_cast<unsigned char>(c)};
        // An entry needs both its bytes: with 131 bytes, code 64 is read from 128 and 129, while
        // code 65 would need byte 131 and stays itself.
        if (2 * c + 1 >= length)
            continue;
        int code = sm_video_byte(kCapTable, 2 * c + 1);
        // The mask keeps the set within 0-15, and a zero code becomes a blank so that no NUL is
        // sent.
        table[c] = TermChar{sm_video_byte(kCapTable, 2 * c) & 0x0f,
                            static_cast<unsigned char>(code ? code : ' ')};
    }
    set_attr_used = false;
    for (int i = 0; i < kSetAttrWords; i++) {
        set_attr[i] = static_cast<unsigned>(sm_video_word(kCapSetAttrs, 2 * i));
        if (set_attr[i])
            set_attr_used = true;
    }
    underline_emulation = ((sm_term_lmask | sm_term_amask) & SM_ATTR_UNDERLN) ? 0 : SM_ATTR_UNDERLN;
    current_set = 0;
}

bool sm_term_charset_table_used() { return table_used; }

TermChar sm_char_translate(unsigned char c, unsigned attribute)
{
    // Answering the current set spares a set change for a cell that shows nothing.
    if (attribute & SM_ATTR_BLANK)
        return TermChar{current_set, ' '};
    // This comes before the output map and the table, so the underscore is translated like a typed
    // one.
    if (c == ' ' && (attribute & underline_emulation))
        c = '_';
    if (const unsigned char *map = sm_xlate_get(XLATE_OUTPUT))
        c = map[c];
    return table_used ? table[c] : TermChar{0, c};
}

unsigned sm_term_charset_attr_bits(unsigned char c)
{
    if (!set_attr_used || !table_used)
        return 0;
    int set = table[c].set;
    // Sets 7-15 have no attribute word and add nothing.
    return set < kSetAttrWords ? set_attr[set] : 0;
}

bool sm_term_charset_attr_used() { return set_attr_used && table_used; }

void sm_term_charset_select(int set)
{
    if (set == current_set)
        return;
    const bool has_base = sm_video_string_length(PI_VCAP_CHARSET_BASE) > 0;
    if (set > 3) {
        if (current_set != 0 && has_base)
            pi_io(PI_IO_TERMINAL, PI_VCAP_CHARSET_BASE, nullptr);
        // Set 5 sends request 59 but is recorded as 0, so the next selection of set 5 sends it
        // again.
        current_set = 0;
        pi_io(PI_IO_TERMINAL, kCapHighSets + set, nullptr);
        return;
    }
    pi_io(PI_IO_TERMINAL, PI_VCAP_CHARSET_BASE + set, nullptr);
    // Without a base string there is no way back to set 0, so the change is not recorded and each
    // selection of sets 1-3 is sent anew.
    if (has_base)
        current_set = set;
}

void sm_term_charset_base()
{
    if (current_set == 0)
        return;
    pi_io(PI_IO_TERMINAL, PI_VCAP_CHARSET_BASE, nullptr);
    current_set = 0;
}

int sm_term_charset_current() { return current_set; }
void sm_term_charset_forget() { current_set = 0; }

unsigned sm_term_underline_emulation() { return underline_emulation; }

unsigned char sm_term_char_plain(unsigned char c)
{
    if (!table_used || table[c].set != kLineDrawingSet)
        return c;
    // The test is on the translated byte: a code shown as 'q' in set 1 prints as '-'. Other bytes
    // fall back to the original code.
    switch (table[c].code) {
    case 'q': return '-';
    case 'x': return '|';
    case 'a': return '#';
    case 'l': case 'k': case 'm': case 'j': case 't': case 'u': case 'v': case 'w': case 'n':
        return '+';
    default: return c;
    }
}
