// The paper sizes a Windows printer knows by code, and the conversion of a page layout to and
// from a printer's device mode. Sizes are worked out from the names with the page-geometry
// parser, so a name and its size never disagree; a layout matches an entry within 5 twips (the
// rounding of millimetres to twips), and the first entry of a size wins (Letter before Note).
#include "report/windows/rw_windows.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "report/geometry/rw_geometry.h"

const RwPaper rw_msw_paper_table[] = {
    {"8.5 x 11in (Letter)", 1},
    {"8.5 x 11in (Letter Small)", 2},
    {"11 x 17in (Tabloid)", 3},
    {"17 x 11in (Ledger)", 4},
    {"8.5 x 14in (Legal)", 5},
    {"5.5 x 8.5in (Statement)", 6},
    {"7.25 x 10.5in (Executive)", 7},
    {"297 x 420mm (A3)", 8},
    {"210 x 297mm (A4)", 9},
    {"210 x 297mm (Small A4)", 10},
    {"148 x 210mm (A5)", 11},
    {"250 x 354mm (B4)", 12},
    {"182 x 257mm (B5)", 13},
    {"8.5 x 13in (Folio)", 14},
    {"215 x 275mm (Quarto)", 15},
    {"10 x 14in", 16},
    {"11 x 17in", 17},
    {"17 x 22in (C Sheet)", 24},
    {"22 x 34in (D Sheet)", 25},
    {"34 x 44in (E Sheet)", 26},
    {"8.5 x 11in (Note)", 18},
    {"3.875 x 8.875in (Envelope #9)", 19},
    {"4.125 x 9.5in (Envelope #10)", 20},
    {"4.5 x 10.375in (Envelope #11)", 21},
    {"4.75 x 11in (Envelope #12)", 22},
    {"5 x 11.5in (Envelope #14)", 23},
    {"110 x 220mm (Envelope DL)", 27},
    {"162 x 229mm (Envelope C5)", 28},
    {"324 x 458mm (Envelope C3)", 29},
    {"229 x 324mm (Envelope C4)", 30},
    {"114 x 162mm (Envelope C6)", 31},
    {"114 x 229mm (Envelope C65)", 32},
    {"250 x 353mm (Envelope B4)", 33},
    {"176 x 250mm (Envelope B5)", 34},
    {"176 x 125mm (Envelope B6)", 35},
    {"110 x 230mm (Env. Italy)", 36},
    {"3.875 x 7.5in (Env. Monarch)", 37},
    {"3.625 x 6.5in (Env. Personal)", 38},
    {"14.875 x 11in (US Std Fanfold)", 39},
    {"8.5 x 12in (German Std FF)", 40},
    {"8.5 x 13in (German Legal Std FF)", 41},
    {nullptr, 0},
};

namespace {

constexpr int kMatchTwips = 5;

// A length of the table in thousandths of its unit, read with "." as its point: the table is
// ours, and must match in every locale (a user's paper text goes through the locale's reading).
const char *thousandths(const char *text, long *value)
{
    while (*text == ' ')
        text++;
    double number = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), number);
    if (error != std::errc())
        return nullptr;
    *value = static_cast<long>(number * 1000);
    return end;
}

// The size a table name gives ("8.5 x 11in (Letter)"), converted as a layout's paper text is.
bool paper_twips(const char *name, int *width, int *height)
{
    long across = 0, down = 0;
    const char *at = thousandths(name, &across);
    while (at && *at == ' ')
        at++;
    if (!at || (*at != 'x' && *at != 'X'))
        return false;
    at = thousandths(at + 1, &down);
    if (!at)
        return false;
    while (*at == ' ')
        at++;
    long per_thousand = 0; // twips per 1000 of the unit, over the divisor below
    long divisor = 1000;
    if (std::strncmp(at, "in", 2) == 0)
        per_thousand = 1440;
    else if (std::strncmp(at, "mm", 2) == 0)
        per_thousand = 1440, divisor = 25400;
    else
        return false;
    *width = static_cast<int>(across * per_thousand / divisor);
    *height = static_cast<int>(down * per_thousand / divisor);
    return true;
}

} // namespace

const RwPaper *rw_paper_match(int width_twips, int height_twips)
{
    for (const RwPaper *paper = rw_msw_paper_table; paper->name; ++paper) {
        int width = 0, height = 0;
        if (paper_twips(paper->name, &width, &height) &&
            std::labs(static_cast<long>(width) - width_twips) + std::labs(static_cast<long>(height) - height_twips) <
                kMatchTwips)
            return paper;
    }
    return nullptr;
}

const char *rw_paper_name(int code)
{
    for (const RwPaper *paper = rw_msw_paper_table; paper->name; ++paper)
        if (paper->code == code)
            return paper->name;
    return nullptr;
}

int rw_twips_to_tenth_mm(int twips) { return static_cast<int>(static_cast<long long>(twips) * 254 / 1440); }

bool rw_paper_to_devmode(const RwLayout *layout, RwDevModePaper *mode)
{
    bool changed = false;
    if (const RwPaper *paper = rw_paper_match(layout->paper_width, layout->paper_height)) {
        if (paper->code != mode->paper_size) {
            mode->paper_size = paper->code;
            mode->fields = (mode->fields | RW_DM_PAPERSIZE) & ~(RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH);
            changed = true;
        }
    } else if (layout->paper_width > 0 && layout->paper_height > 0) {
        if (mode->paper_size != 0) {
            mode->paper_size = 0;
            mode->fields = (mode->fields | RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH) & ~RW_DM_PAPERSIZE;
            changed = true;
        }
        const int width = rw_twips_to_tenth_mm(layout->paper_width);
        const int length = rw_twips_to_tenth_mm(layout->paper_height);
        if (width != mode->paper_width || length != mode->paper_length) {
            mode->paper_width = width;
            mode->paper_length = length;
            mode->fields |= RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH;
            changed = true;
        }
    }
    const int orientation = layout->orientation == 0 ? RW_DM_PORTRAIT : layout->orientation == 1 ? RW_DM_LANDSCAPE : 0;
    if (orientation && orientation != mode->orientation) {
        mode->orientation = orientation;
        mode->fields |= RW_DM_ORIENTATION;
        changed = true;
    }
    return changed;
}

void rw_paper_from_devmode(const RwDevModePaper *mode, char *name, std::size_t size, int *orientation)
{
    if (name && size > 0) {
        if (const char *known = rw_paper_name(mode->paper_size))
            std::snprintf(name, size, "%s", known);
        else
            std::snprintf(name, size, "%.1f x %.1f mm (Printer)", mode->paper_width / 10.0, mode->paper_length / 10.0);
    }
    if (orientation)
        *orientation = mode->orientation == RW_DM_LANDSCAPE ? 1 : 0;
}
