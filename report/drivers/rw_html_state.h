// The "html" driver's private state and the pieces its operations share (rw_html_write.cpp):
// the one formatter every byte goes through, the page grid's table, row advance and cells, the
// navigation bar, the page index, the image tag and the copying of the navigation images. The
// operations themselves are in rw_html_driver.cpp.
//
// Every attribute value the driver writes is escaped and quoted: values filled from data (links,
// labels, face names, file names) can never close the attribute and add markup of their own.
// Only the texts that are markup by purpose (prefix and suffix markup, head markup, body and
// link attributes, an item's own attributes, script lines) go out as they are.
#pragma once

#include <string>
#include <vector>

#include "report/drivers/rw_driver.h"
#include "vnt/sm_kfile.h"

struct RwHtmlState {
    int column_width = 144; // twips per grid cell
    int row_height = 240;
    int left_columns = 0; // the margins in cells
    int top_rows = 0;
    int columns = 1; // per page
    int rows = 0;
    int column = 0; // where the table being written stands
    int row = 0;
    int table_rows = 0; // rows of the current table; 0 while no table is open
    int pages = 0;      // pages begun in the document, continued across devices sharing it
    int images_used = 0; // navigation image bits
    int write_error = 0; // a short write: nothing more is written
    int error_shown = 0;
    std::vector<std::string> closers; // written, last first, when the cell ends
    KFILE *file = nullptr;
    std::string output;     // the HTML file's name
    std::string folder;     // its folder with a trailing separator, or "" for the current one
    RwHtmlState *parent = nullptr; // the state whose file this one continues
    // The page being written is held back until it is known whether another follows: the last
    // page's "next" link then leads to the page index instead of a page that never comes.
    bool holding = false;
    std::string held;
    std::size_t next_link = std::string::npos; // where "#ROPAGE<n+1>" stands in what is held
};

// The navigation images, by index: their bit is 1 << index.
enum : int {
    RW_HTML_PREVIOUS = 0,
    RW_HTML_PREVIOUS_INACTIVE = 1,
    RW_HTML_NEXT = 2,
    RW_HTML_TOP = 3,
    RW_HTML_TOP_INACTIVE = 4,
    RW_HTML_INDEX = 5,
    RW_HTML_BACK = 6,
    RW_HTML_IMAGES = 7,
};
// The file name of a navigation image ("rwwebpgu.gif" ...), null past the last.
const char *rw_html_image_file(int index);

// The formatter: printf-style text written to the file unless a write failed before; a short
// write sets the flag and reports the file once. Answers the flag.
int rw_html_printf(RwHtmlState *state, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Text as it is (no formatting): the same rules.
int rw_html_put(RwHtmlState *state, const std::string &text);
// An attribute value's text: escaped, so that it stays inside its double quotes.
std::string rw_html_attr(const char *value);

// The page grid.
void rw_html_table_start(RwHtmlState *state);
void rw_html_table_end(RwHtmlState *state);
// Moves to the row of a vertical position (twips) with filler cells for what each row leaves.
void rw_html_advance(RwHtmlState *state, int y);
// Opens the cell of an item at the device's position y: false when the item lies past the last
// column (nothing is written then).
bool rw_html_cell_open(RwHtmlState *state, const RwItem *item, int y);
void rw_html_cell_end(RwHtmlState *state);
// "<SCRIPT>" lines "</SCRIPT>" for a stack of plain strings; nothing for none.
void rw_html_script(RwHtmlState *state, const RwCellStack *lines);

// Starts holding a page back (the page then begins with its navigation bar), and writes what is
// held: with to_index, the held page's "next" link first leads to the page index.
void rw_html_hold_page(RwHtmlState *state);
int rw_html_release(RwHtmlState *state, bool to_index);

void rw_html_navigation(RwHtmlState *state, int page);
void rw_html_page_index(RwHtmlState *state);
// The image tag of an item in a cell of its own: file is the bare name, width and height in
// pixels (0 leaves them out).
void rw_html_image_tag(RwHtmlState *state, const RwItem *item, int y, const char *file, int width, int height);
// Copies each navigation image used next to the HTML file (an image already there is kept):
// from the runtime's file search, library members included.
void rw_html_copy_images(const RwHtmlState *state);

// The text an item's web data holds for a code; null when unset or empty.
const char *rw_html_web(const RwItem *item, int code);
