// Splitter records of screen sources (see screen_source_splitter.h): written and read with the
// binary record functions the screen file uses, so a compiled splitter is the record the
// runtime's splitter module reads.
#include "screen/screenfile/screen_source_splitter.h"

#include "screen/objects/edit_list.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

// Packs a splitter record into bytes and takes it apart again, both by way of a temporary
// in-memory file. Building writes the header, two place bytes and the edit run, then reads the
// finished record back; a failed step gives an empty vector. Taking apart checks the header and
// the run before it sets an output.
std::vector<unsigned char> screen_source_splitter_record(int subtype, int first, int second,
                                                         const unsigned char *run, long run_length)
{
    std::vector<unsigned char> bytes;
    KFILE *file = kw_mem_new();
    if (!file)
        return bytes;
    BinRecordHeader header{};
    header.type = SCR_REC_SPLITTER;
    header.subtype = subtype;
    // The size counted is header, two place bytes and run; past KW_SHORT_MAX the long header is
    // used.
    header.short_form = KW_SHORT_HEADER + 2 + run_length <= KW_SHORT_MAX ? 1 : 0;
    header.length = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    const unsigned char place[2] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
    bool ok = kw_bin_begin_record(file, &header) == 0 && kw_write(file, place, 2) == 2 &&
              kw_write(file, run, run_length) == run_length && kw_bin_end_record(file, &header) == 0;
    if (ok) {
        // Ending the record has turned header.length from the header's size into that of the whole
        // record.
        bytes.resize(static_cast<std::size_t>(header.length));
        ok = kw_seek(file, 0, SEEK_SET) == 0 && kw_read(file, bytes.data(), header.length) == header.length;
    }
    kw_close(file, 0);
    if (!ok)
        bytes.clear();
    return bytes;
}

bool screen_source_splitter_parts(const unsigned char *bytes, long length, int *subtype, int *first,
                                  int *second, const unsigned char **run, long *run_length)
{
    KFILE *file = kw_mem_new();
    if (!file)
        return false;
    BinRecordHeader header{};
    bool ok = kw_write(file, bytes, length) == length && kw_seek(file, 0, SEEK_SET) == 0 &&
              kw_bin_read_header(file, &header) == 0;
    // The file held a copy, so closing it leaves bytes, which the outputs point into, untouched.
    kw_close(file, 0);
    const long head = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    if (!ok || header.type != SCR_REC_SPLITTER || header.length != length || length < head + 2 ||
        (header.subtype != SPLIT_RECORD_PANE && header.subtype != SPLIT_RECORD_FRAME))
        return false;
    const unsigned char *edits = bytes + head + 2;
    const long limit = length - head - 2;
    // A record without edits has none to print; otherwise the run must be whole.
    const long whole = limit > 0 ? edit_run_length_within(edits, limit) : 0;
    // The run has to fill the rest exactly; bytes left after its terminator reject the record.
    if (whole < 0 || whole != limit)
        return false;
    *subtype = header.subtype;
    *first = bytes[head];
    *second = bytes[head + 1];
    // Static because the caller gets a pointer to it: a record without edits yields a lone
    // terminator and length 1.
    static const unsigned char kEmpty[1] = {0};
    *run = limit > 0 ? edits : kEmpty;
    *run_length = limit > 0 ? limit : 1;
    return true;
}
