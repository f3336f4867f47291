// report/device/ owns the output devices: where a report's pages go. A device binds one output
// driver to one destination (an output file, a spool destination, or the stream of the device it
// was opened from), carries the page layout and what a device description file says about the
// printer, counts pages and turns the engine's lines into driver calls. Its rooms:
//   rw_device.cpp        making, sharing and releasing devices; rw_device_info, the drivers'
//                        view of their device
//   rw_description.cpp   device description files (kind 14) and their primitive readers
//   rw_devfile_source.cpp the text form of description files (tools/rwdevc) and its printer
//   rw_page_output.cpp   the page-break step, positions, lines: alignment, fitting, drawing
//   rw_progress.cpp      the progress window with its cancel
//   rw_output_files.cpp  the overwrite check of output files, spool files and their sending
#pragma once

#include <cstdio>
#include <string>

#include "report/drivers/rw_driver.h"
#include "report/geometry/rw_geometry.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

struct SmScreen;

// What a run request says about its output device (the run request fills it from its options).
struct RwDeviceRequest {
    const char *driver;      // "driver": a driver name, null for "default"
    const char *device_file; // "device": a device description file
    const char *output;      // "output": the output file
    const char *printer;     // "printer"
    const char *spool;       // "spool": a spool destination
    int overwrite;
    int append;
    int closepage;
    int nocancel;
    RwLayout *layout; // the request's page layout; its settings record moves to the device
};

// One line of output as the engine's line buffers hand it on: x shift in twips, justification
// (1 centre, 2 left, 3 right, else at its shift), the line's height in twips, its items.
struct RwLine {
    std::int32_t shift;
    std::int32_t justify;
    std::int32_t height;
    RwItem *first;
    RwLine *next;
};

enum : int {
    RW_JUSTIFY_CENTRE = 1,
    RW_JUSTIFY_LEFT = 2,
    RW_JUSTIFY_RIGHT = 3,
};

// Twelve box strings: for line kinds 6, 7, 8, 9, the vertical kinds and the horizontal kind,
// then a second set of six.
constexpr int kRwBoxStrings = 12;
constexpr int kRwLineBufferMin = 256;

struct RwDevice {
    RwHandle parent; // the device this one was opened from, 0 for none
    int references;
    int line_extent; // rightmost edge in twips reached on the current line
    int position;    // vertical position in twips below the top margin
    int replace;     // 1 replace the output file, 0 append to it
    char *output;
    int eject_pending;
    int pages; // pages finished
    int page_begun;
    int header_counter;
    int truncation_warned;
    int no_cancel;
    SmScreen *progress; // the progress window while it is held off the window stack
    RwDriverFn driver;
    RwDriverSlot slot;
    char *title;
    RwHandle escapes;
    RwBytes init;
    RwBytes reset;
    char *printer;
    char *filter;
    char *spool;
    int buffer_size;
    char *buffer;
    char *font;
    int font_size; // points
    RwBytes landscape_start;
    RwBytes portrait_start;
    RwBytes boxes[kRwBoxStrings];
    int countdown;
    int query11_off; // 1 after description record 232
};

// The records behind a handle (null for another kind).
RwDevice *rw_device_get(RwHandle device);

// Making and releasing -----------------------------------------------------------------------------

// The device of a run request; with a parent and neither a description file nor an output file
// the parent itself (one more user). 0 when it cannot be opened (the reason already reported).
RwHandle rw_device_open(RwHandle parent, const RwDeviceRequest *request);
// The viewer's way to a device: from a layout (its settings record moves to the device), an
// output file, or a spool destination (spool flag 1: the given one replaces the file's; 0: the
// file's is dropped and the output file set); the attachment goes into the slot. 0 on failure.
RwHandle rw_device_create(const char *driver, const char *output, const char *spool, int spool_flag,
                          RwLayout *layout, void *attachment, const char *device_file);
// One user less: the device while others remain; at the last the parent takes back the page
// state, the driver closes, and the parent's handle (0 without one) is the answer.
RwHandle rw_device_release(RwHandle device);
// A new record's defaults, then the layout's twelve words (its settings record then belongs to
// the device and the source's pointer is cleared).
void rw_device_init(RwDevice *device, RwLayout *layout);
// Frees what the record owns (not the record).
void rw_device_destroy(RwDevice *device);

// The driver's view of its device. Codes handing something back through out answer -1: 1 and 2
// write an int, the others a pointer (const char *, RwLayout *, void *). Codes marked "result"
// in RW_INFO_ answer the value. A handle that names no device answers -1 and leaves out alone.
int rw_device_info(RwHandle device, int code, void *out);
enum : int {
    RW_INFO_POSITION = 1,       // out int: vertical position; 0 while an eject is pending
    RW_INFO_LINE_EXTENT = 2,    // out int
    RW_INFO_LAYOUT = 3,         // out RwLayout *
    RW_INFO_BUFFER_SIZE = 8,    // result
    RW_INFO_REPLACE = 9,        // result
    RW_INFO_INIT_LENGTH = 10,   // result
    RW_INFO_RESET_LENGTH = 11,  // result
    RW_INFO_ORIENTATION = 12,   // result
    RW_INFO_LANDSCAPE_LENGTH = 13, // result
    RW_INFO_PORTRAIT_LENGTH = 14,  // result
    RW_INFO_ATTACHMENT = 30,
    RW_INFO_TITLE = 31,
    RW_INFO_INIT = 100,
    RW_INFO_RESET = 101,
    RW_INFO_SPOOL = 102,
    RW_INFO_OUTPUT = 103,
    RW_INFO_BUFFER = 104,
    RW_INFO_FILTER = 105,
    RW_INFO_STATE = 106,
    RW_INFO_PARENT_STATE = 107,
    RW_INFO_FONT = 108,
    RW_INFO_PRINTER = 109,
    RW_INFO_LANDSCAPE_START = 110,
    RW_INFO_PORTRAIT_START = 111,
    RW_INFO_BOX = 112,          // 112-123 the box strings
    RW_INFO_BOX_LENGTH = 124,   // 124-135 their lengths (results)
    RW_INFO_SOLE_DESTINATION = 900, // result
    RW_INFO_ESCAPES = 901,      // out RwHandle (written as an RwHandle)
    RW_INFO_QUERY_LAYOUT = 1001, // result
    RW_INFO_QUERY_4096 = 1002,   // result
    RW_INFO_QUERY_8192 = 1003,   // result
};
// The box string index of a line kind (0-5), or -1 for a kind without one.
int rw_box_index(int kind);

// Description files --------------------------------------------------------------------------------

// The kind of a device description file.
constexpr int kRwDeviceFileKind = KW_KIND_DEVICE;
// The least header version a description file may carry (6.1).
constexpr int kRwDeviceFileVersion = 0x0601;

// Reads a description file (by name, else the name with ".bin") into the device: 1, or 0 with
// the message given (4 cannot open, 31 wrong version, 8 corrupt, 17 a negative length).
int rw_device_read_description(const char *name, RwDevice *device);
// The same over an open file at its start, named name in messages.
int rw_device_read_description_file(KFILE *file, const char *name, RwDevice *device);

// The reading primitives over a description: the file, the end of the description record, the
// error state (0 good, else the message index that stopped the reading).
struct RwBinReader {
    KFILE *file;
    long end;
    int error;
    const char *name;
    int version; // of the file header
};
// 0 opened, -1 cannot open or bad header, -2 version below 6.1 (the reader is still set up),
// -3 no whole description record.
int rw_bin_open(RwBinReader *reader, const char *name);
int rw_bin_start(RwBinReader *reader, KFILE *file, const char *name);
void rw_bin_close(RwBinReader *reader);
// The next code byte; -1 past the description or at the end of the file.
int rw_bin_next_code(RwBinReader *reader);
// A 16-bit big-endian number; 0 and the error set when the description ends first.
int rw_bin_get_short(RwBinReader *reader);
// A string into out (owned, terminated, its length in *length): 1; 0 for none (a zero length, a
// negative length with message 17, or a length past the description with message 8).
int rw_bin_get_string(RwBinReader *reader, RwBytes *out);
int rw_bin_error(const RwBinReader *reader);
// An escape-table entry of a description (codes 100-105 a style sequence; 230 and 231 a named
// font's start or end sequence after its name) into the table: the length read.
int rw_escape_read(RwHandle table, int code, RwBinReader *reader);

// Description source: one entry a line, "NAME VALUE" (numbers, or strings in double quotes with
// C escapes and \e for escape; fonts take two strings), "version MAJOR.MINOR" for the header,
// "#" comments. Compiles into a description file; 0, or -1 with the line in error in `error`.
int rw_devfile_compile(const std::string &source, KFILE *out, std::string &error);
// Prints a description file back in the source form (the printed form compiles to the same
// bytes); 0, or -1 with the reason in `error` for a file that is no description.
int rw_devfile_print(KFILE *file, std::string &out, std::string &error);
// The name of an entry code, or null for a code descriptions do not know.
const char *rw_devfile_code_name(int code);

// Page output ------------------------------------------------------------------------------------

// Before any output: a pending eject is carried out (a page never begun gets its begin first,
// then the end), then a page that is not begun is begun. Both with the caller's layout.
int rw_device_page_break(RwHandle device, RwLayout *layout);
// The next output starts a new page; 1 for a handle that names no device, else 0.
int rw_device_eject(RwHandle device);
// The page-break step, then the line extent and the vertical position.
int rw_device_set_position(RwHandle device, int extent, int position, RwLayout *layout);
// The page header is out: lines of running headers are skipped for a while.
void rw_device_start_header(RwHandle device);
// Operation 7 for a text item with content; answers the item.
RwItem *rw_device_set_font(RwHandle device, RwItem *item);
// Operation 6 for an item with content and a positive length; the line extent grows to its
// right edge. The driver's answer (non-zero: a write failed or the user cancelled).
int rw_device_draw_item(RwHandle device, RwItem *item);
// An item read back from a metafile: the page-break step, column and cells from x and width
// (at least 1 for lines, the length of non-text items their cells), then drawn.
int rw_device_draw_decoded(RwHandle device, RwItem *item, RwLayout *layout);
// One line: the page-break step, then, while the line lies inside the page (or the page has no
// length), its items aligned, fitted to the margins and drawn, the position moved by its height
// (the layout's line height for a null line) and the line ended. The driver's failure, else
// non-zero when the run's worst status is an error.
int rw_device_put_line(RwHandle device, RwLine *line, RwLayout *layout);
// The alignment offsets of a line's items.
void rw_line_align(RwItem *first);
// Moves a line's items by the justification and cuts those that pass the right margin (warning
// "Truncating lines in report." once a device).
void rw_line_fit(RwHandle device, RwItem *first, int justify, int shift, const RwLayout *layout);
// Draws a line's items by the header counter; the first driver failure.
int rw_line_draw(RwHandle device, RwItem *first);
void rw_device_set_title(RwHandle device, const char *text);
// The per-item progress and cancel check of drivers: 1 when the user cancelled (or the handle
// names no device), else 0.
int rw_device_progress(RwHandle device, const char *driver_name);

// Output files and spooling ------------------------------------------------------------------------

struct RwFileFlags {
    int overwrite;
    int append;
    int closepage;
};
// Whether the output file may be written: an existing file asks the user unless a flag allows
// it (Yes removes it; No is "Output canceled."); a new file is created. 0, or -1 with the
// message given naming the file.
int rw_output_file_check(const char *name, RwFileFlags *flags);
// 1 for an empty name, a file that does not exist, or Yes to "Overwrite existing file '%s' ?".
int rw_ask_overwrite(const char *name);
// A temporary file for the spool destination (its name stored in *temp): the open stream (text
// writing), or null with the message given.
std::FILE *rw_spool_open(const char *spool, char **temp);
// Sends the temporary file to the spool destination (copy form), removes it and frees its name:
// 0, or -1 when the copy failed (message 41).
int rw_spool_close(const char *spool, char **temp);
// Sends a file: copy form (copy 1) copies it to the destination, a port or a file, without a
// shell; command form runs the destination as a shell command with the file's name appended as
// one quoted word. 0, or -1 with message 41 naming the destination.
int rw_spool_send(const char *destination, const char *file, int copy);
