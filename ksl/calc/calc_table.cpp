// The token table of the expression evaluator and its first-character index.
//
// Each row is one token in one position (operand or operator) with its two precedences: the
// stack precedence while it waits on the operator stack and the arrival precedence when it is
// read. An operator reduces every waiting operator whose stack precedence is at least its own
// arrival precedence, so equal values make an operator left-associative, "^" (27 waiting, 28
// arriving) right-associative, and prefix operators (arriving at 127) never reduce what stands
// before them. Rows sharing a first character follow each other, so that a lookup starts at the
// indexed row and walks on while the first character stays the same.
#include "ksl/calc/calc.h"
#include "vnt/sm_memory.h"

namespace {

constexpr char kDigitClass = '0'; // row 49 stands for every digit
constexpr char kNameClass = 'a';  // row 50 for every name character
constexpr unsigned short OPR = CALC_AT_OPERATOR;
constexpr unsigned short OPD = CALC_AT_OPERAND;

unsigned char first_row[256]; // row + 1, 0 for none

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

#define ROW(c1, c2, len, stack, arrive, flags, reduce, scan, id) \
    {{c1, c2}, len, stack, arrive, flags, reduce, scan, id}

const CalcOpEntry calc_op_table[CALC_ROW_COUNT] = {
    ROW(')', '@', 2, -1, 1, 0x3b, nullptr, calc_scan_close_at, 0),
    ROW(')', 0, 1, -1, 1, 0x3b, nullptr, nullptr, 1),
    ROW(')', 0, 1, -1, -1, 0x3d, nullptr, calc_scan_close_empty, 2),
    ROW('(', 0, 1, 0, 127, 0x24, calc_reduce_group, nullptr, 3),
    ROW('(', 0, 1, 0, 43, 0x22, calc_reduce_call, calc_scan_call_open, 4),
    ROW('(', 0, 1, 0, 43, 0x22, calc_reduce_substring, nullptr, 5),
    ROW('(', 0, 1, 0, 49, 0x22, calc_reduce_at_call, nullptr, 6),
    ROW(',', 0, 1, 2, 2, 0x1a, calc_reduce_list, nullptr, 7),
    ROW('.', '.', 2, 2, 2, OPR, calc_reduce_range, calc_scan_range, 8),
    ROW('.', 0, 1, 2, 2, OPR, calc_reduce_range, calc_scan_range, 9),
    ROW('|', '|', 2, 7, 7, 0x0a, calc_op_or, nullptr, 10),
    ROW('|', 0, 1, 8, 8, 0x0a, calc_op_bit_or, nullptr, 11),
    ROW('&', '&', 2, 9, 9, 0x0a, calc_op_and, nullptr, 12),
    ROW('&', 0, 1, 10, 10, 0x0a, calc_op_bit_and, nullptr, 13),
    ROW('=', '=', 2, 12, 12, 0x0a, calc_op_equal, nullptr, 14),
    ROW('=', 0, 1, 12, 12, 0x0a, calc_op_equal, nullptr, 15),
    ROW('!', '=', 2, 12, 12, 0x0a, calc_op_not_equal, nullptr, 16),
    ROW('!', 0, 1, 22, 127, 0x0c, calc_op_not, nullptr, 17),
    ROW('!', 0, 1, 48, 48, OPR, calc_reduce_parent, nullptr, 18),
    ROW('<', '=', 2, 13, 13, 0x0a, calc_op_less_equal, nullptr, 19),
    ROW('<', 0, 1, 13, 13, 0x0a, calc_op_less, nullptr, 20),
    ROW('>', '=', 2, 13, 13, 0x0a, calc_op_greater_equal, nullptr, 21),
    ROW('>', 0, 1, 13, 13, 0x0a, calc_op_greater, nullptr, 22),
    ROW('+', 0, 1, 17, 17, 0x0a, calc_op_add, nullptr, 23),
    ROW('+', 0, 1, 22, 127, 0x0c, calc_op_plus, nullptr, 24),
    ROW('-', '>', 2, 48, 48, OPR, calc_reduce_property, nullptr, 25),
    ROW('-', 0, 1, 17, 17, 0x0a, calc_op_subtract, nullptr, 26),
    ROW('-', 0, 1, 22, 127, 0x0c, calc_op_minus, nullptr, 27),
    ROW('*', 0, 1, 18, 18, 0x0a, calc_op_multiply, nullptr, 28),
    ROW('*', 0, 1, -1, -1, 0x0c, nullptr, calc_scan_star, 29),
    ROW('/', 0, 1, 18, 18, 0x0a, calc_op_divide, nullptr, 30),
    ROW('~', 0, 1, 22, 127, 0x0c, calc_op_bit_not, nullptr, 31),
    ROW('^', 0, 1, 27, 28, 0x0a, calc_op_power, nullptr, 32),
    ROW('#', '#', 2, 33, 33, 0x0a, calc_op_concat, nullptr, 33),
    ROW('#', 0, 1, -1, -1, 0x0c, nullptr, calc_scan_field_number, 34),
    ROW(']', ']', 2, -1, 1, 0x9b, nullptr, nullptr, 35),
    ROW(']', 0, 1, -1, 1, 0x5b, nullptr, nullptr, 36),
    ROW(']', 0, 1, -1, -1, 0x1c, nullptr, calc_scan_empty_subscript, 37),
    ROW('[', '[', 2, 0, 43, 0x82, calc_reduce_subscript, calc_scan_subscript, 38),
    ROW('[', 0, 1, 0, 43, 0x42, calc_reduce_subscript, calc_scan_subscript, 39),
    ROW(';', 0, 1, -1, 1, 0x1a, nullptr, nullptr, 40),
    ROW(':', 0, 1, 22, 127, 0x0c, calc_reduce_indirection, nullptr, 41),
    ROW('@', '@', 2, 38, 38, OPR, nullptr, calc_scan_qualifier, 42),
    ROW('@', 0, 1, 38, 38, OPR, nullptr, calc_scan_qualifier, 43),
    ROW('@', 0, 1, -1, -1, OPD, nullptr, calc_scan_at_name, 44),
    ROW('"', 0, 1, -1, -1, OPD, nullptr, calc_scan_string, 45),
    ROW('\'', 0, 1, -1, -1, OPD, nullptr, calc_scan_string, 46),
    ROW('`', 0, 1, -1, -1, OPD, nullptr, calc_scan_string, 47),
    ROW('}', 0, 1, -1, 1, 0x1a, nullptr, nullptr, 48),
    ROW(kDigitClass, 0, 1, -1, -1, OPD, nullptr, calc_scan_number, 49),
    ROW(kNameClass, 0, 1, -1, -1, OPD, nullptr, calc_scan_name, 50),
    ROW(0, 0, 0, -1, 1, 0x1a, nullptr, nullptr, 51),
    ROW(0, 0, 0, -1, -1, 0x1c, nullptr, calc_scan_missing_operand, 52),
    ROW(0, 0, 0, 33, 33, 0x0a, calc_op_concat, nullptr, 53),
    ROW(0, 0, 0, 2, 2, 0x1a, calc_reduce_list, nullptr, 54),
};

#undef ROW

int calc_table_check(const CalcOpEntry *table, int count)
{
    for (int row = count - 1; row >= 0; row--) {
        if (table[row].id != row)
            return row;
    }
    return -1;
}

void calc_table_index(void)
{
    for (int c = 0; c < 256; c++) {
        bool name_char = !is_blank(static_cast<unsigned char>(c)) && !sm_ispunct(c);
        first_row[c] = name_char || c == '$' || c == '.' || c == '_' ? ROW_NAME + 1 : 0;
    }
    for (int c = '0'; c <= '9'; c++)
        first_row[c] = ROW_NUMBER + 1;
    // Later rows first, so that the lowest row of a character has the last word.
    for (int row = CALC_ROW_COUNT - 1; row >= 0; row--) {
        if (row == ROW_NUMBER || row == ROW_NAME)
            continue;
        first_row[static_cast<unsigned char>(calc_op_table[row].text[0])] =
            static_cast<unsigned char>(row + 1);
    }
}

const CalcOpEntry *calc_token(const char *at, bool operand)
{
    if (first_row[static_cast<unsigned char>('(')] == 0) // evaluation before calc_init: build the index now
        calc_table_index();
    int row = first_row[static_cast<unsigned char>(*at)];
    if (row == 0)
        return nullptr;
    row--;
    const char first = calc_op_table[row].text[0];
    unsigned short wanted = operand ? OPD : OPR;
    for (; row < CALC_ROW_COUNT && calc_op_table[row].text[0] == first; row++) {
        const CalcOpEntry &entry = calc_op_table[row];
        if (!(entry.flags & wanted))
            continue;
        if (entry.length <= 1 || (at[0] && at[1] == entry.text[1]))
            return &entry;
    }
    return nullptr;
}
