// Character output to the terminal (see sm_display_output.h). sm_cell_put lives beside the
// cursor it moves, in sm_display_image.cpp.
#include "manager/display/sm_display_output.h"

#include <cstring>

#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_install.h"

namespace {

// Characters go out one at a time through pi_io, directly or after an installed output function
// has declined them. This flag is tested for each character on both paths. The map of graphics
// cells is separate state, and suspending output leaves it as it is.
bool suspended;

constexpr int kMaxLines = 256;
constexpr int kMaxColumns = 256;
unsigned char graphics_cells[kMaxLines][kMaxColumns];

// The character-output function answers 0 when it did not write the character itself.
using CharOutputFunction = int (*)(int, char *);
constexpr int kCharOutputCall = -1;

bool in_map(int line, int column) { return line >= 0 && line < kMaxLines && column >= 0 && column < kMaxColumns; }

} // namespace

extern "C" {

void sm_put_char(int c)
{
    if (suspended)
        return;
    // The mask sends a sign-extended character as its byte: -1 goes out as 255.
    pi_io(PI_IO_PUTC, c & 0xff, nullptr);
}

void sm_put_string(const char *text)
{
    for (const char *p = text; p && *p; p++)
        sm_put_char(static_cast<unsigned char>(*p));
}

void sm_put_char_hooked(int c)
{
    if (suspended)
        return;
    // The function gets the address of a local copy, so a change it makes there does not reach the
    // character written below.
    if (auto output = reinterpret_cast<CharOutputFunction>(sm_hook_function(SM_HOOK_OUTPUT))) {
        char ch = static_cast<char>(c);
        if (output(kCharOutputCall, &ch) != 0)
            return;
    }
    sm_put_char(c);
}

} // extern "C"

bool sm_output_suspended() { return suspended; }
void sm_output_suspend(bool on) { suspended = on; }

void sm_graphics_cell_mark(int line, int column, bool on)
{
    if (in_map(line, column))
        graphics_cells[line][column] = on ? 1 : 0;
}

bool sm_graphics_cell_marked(int line, int column) { return in_map(line, column) && graphics_cells[line][column]; }

void sm_graphics_cells_clear(int lines, int columns)
{
    // Limited to one map row, since a longer memset would run on into the next line's cells.
    if (columns > kMaxColumns)
        columns = kMaxColumns;
    for (int line = 0; line < lines && line < kMaxLines; line++)
        if (columns > 0)
            std::memset(graphics_cells[line], 0, static_cast<size_t>(columns));
}
