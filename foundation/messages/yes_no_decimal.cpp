// Yes and no letters and the display decimal point. Until the message file is loaded the
// letters are those of "y" and "n" and the decimal point is ".". Each letter value stays
// NUL-terminated in its last byte, so readers may treat it as a text.
#include "foundation/messages/yes_no_decimal.h"

#include <cstdio>

#include "vnt/sm_memory.h"

namespace {

char yes_letters[SM_YES_NO_SIZE] = {'y', 'Y', '\0'};
char no_letters[SM_YES_NO_SIZE] = {'n', 'N', '\0'};
int decimal_point = '.';

void letters_from_text(char *letters, const char *text, char fallback)
{
    unsigned char first = text && text[0] ? static_cast<unsigned char>(text[0]) : fallback;
    letters[0] = static_cast<char>(first);
    letters[1] = static_cast<char>(sm_toupper(first));
    letters[2] = '\0';
}

// The decimal point the C library prints, worked out once.
int library_decimal_point()
{
    static int point = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.0);
        return text[1] ? static_cast<unsigned char>(text[1]) : '.';
    }();
    return point;
}

} // namespace

char *sm_yes_letters(void) { return yes_letters; }
char *sm_no_letters(void) { return no_letters; }

int sm_decimal_point(void) { return decimal_point; }
void sm_decimal_point_set(int c) { decimal_point = c & 0xff; }

void sm_yes_no_from_messages(const char *yes_text, const char *no_text)
{
    letters_from_text(yes_letters, yes_text, 'y');
    letters_from_text(no_letters, no_text, 'n');
}

void sm_decimal_from_message(const char *text)
{
    decimal_point = text && text[0] ? static_cast<unsigned char>(text[0]) : library_decimal_point();
}
