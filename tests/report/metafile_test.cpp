// The page metafile: its bytes (a golden listing made by a walker of the tests' own that reads
// the format as documented, not by the runtime's reader), the reader's index and pages, reports
// played through a metafile into the text driver giving the same bytes as written directly,
// a device continuing another's file, and damaged files.
#include <filesystem>

#include "tests/report/output_support.h"

namespace rw_test {
namespace {

// Reads a little-endian 16-bit value. The casts to unsigned char keep a byte of 0x80 or more from
// being sign-extended where char is signed, which would spoil the other half. The caller sees to
// it that both bytes lie within the string.
int u16(const std::string &bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}
// Narrowing to 16 bits brings the sign back: the bytes 01 80 read as 0x8001 and come out as
// -32767.
int s16(const std::string &bytes, std::size_t at) { return static_cast<std::int16_t>(u16(bytes, at)); }
long s32(const std::string &bytes, std::size_t at)
{
    // The halves are joined as unsigned values, because shifting a high half of 0x8000 or more
    // into the sign bit of a signed int would overflow. The sign is applied last.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(u16(bytes, at)) |
                                     (static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16));
}

// The offset is that of the record's four-byte head, so its payload starts at offset + 4. The
// length counts the payload alone, without the head and without the picture block or file bytes
// that may follow.
struct Record {
    std::size_t offset;
    int type;
    int length;
    std::size_t block; // an image's inline data block, else 0
};

// Walks the records as the format says: a new picture's block after its record, an embedded
// file's bytes after its record.
std::vector<Record> walk(const std::string &bytes)
{
    // Meant for files just as the recorder wrote them: record lengths are checked against the end
    // of the file, but the sizes inside a picture block are taken as they stand.
    std::vector<Record> records;
    // The first four bytes are the file's magic; records start right behind it.
    std::size_t at = 4;
    while (at + 4 <= bytes.size()) {
        Record record{at, s16(bytes, at), s16(bytes, at + 2), 0};
        // A negative length or one that runs past the end stops the walk, and the records found so
        // far are still returned.
        if (record.length < 0 || at + 4 + static_cast<std::size_t>(record.length) > bytes.size())
            break;
        at += 4 + static_cast<std::size_t>(record.length);
        // The last four payload bytes of an image record give the offset of its picture block.
        // When that equals the position just reached, the block follows here and must be stepped
        // over; otherwise the record refers to a block elsewhere and the next record starts at
        // once.
        if (record.type == RWM_IMAGE && static_cast<std::size_t>(s32(bytes, at - 4)) == at) {
            record.block = at;
            const int stride = s16(bytes, at), rows = s16(bytes, at + 4), entries = s16(bytes, at + 6);
            // A block is a 10-byte head, 4 bytes per palette entry and then the rows. The test
            // picture has 2 entries and 2 rows of 1 byte: 10 + 8 + 2 = 20 bytes.
            at += 10 + static_cast<std::size_t>(entries) * 4 + static_cast<std::size_t>(rows) * stride;
        } else if (record.type == RWM_FILE) {
            // A file record's payload ends with the count of embedded bytes, which are not part of
            // the record's own length.
            at += static_cast<std::size_t>(s32(bytes, at - 4));
        }
        records.push_back(record);
    }
    return records;
}

// The 28 bytes that text, line, image and file records have in common, from p on. What is
// particular to a type starts at p + 28.
std::string item_header(const std::string &bytes, std::size_t p)
{
    return "pos=" + std::to_string(s32(bytes, p)) + " units=" + std::to_string(s16(bytes, p + 4)) + "/" +
           std::to_string(s16(bytes, p + 6)) + " offset=" + std::to_string(s16(bytes, p + 8)) +
           " align=" + std::to_string(s16(bytes, p + 10)) + " x=" + std::to_string(s32(bytes, p + 12)) +
           " y=" + std::to_string(s32(bytes, p + 16)) + " w=" + std::to_string(s32(bytes, p + 20)) +
           " h=" + std::to_string(s32(bytes, p + 24));
}

// Turns the file into readable text for the golden comparison. Offsets are printed with every
// record, so a change in the size of one record also shows in the lines after it.
std::string listing(const std::string &bytes)
{
    std::string out = "magic " + shown_text(bytes.substr(0, 4)) + "\n";
    for (const Record &r : walk(bytes)) {
        const std::size_t p = r.offset + 4;
        out += std::to_string(r.offset) + " type " + std::to_string(r.type) + " length " + std::to_string(r.length);
        switch (r.type) {
        case RWM_HEADER: out += " title \"" + shown_text(bytes.substr(p, static_cast<std::size_t>(r.length))) + "\""; break;
        case RWM_PAGE:
            // The first field is the file offset of the next page's record, through which the
            // pages are chained.
            out += " next=" + std::to_string(s32(bytes, p)) + " units=" + std::to_string(s16(bytes, p + 4)) +
                   " orientation=" + std::to_string(s16(bytes, p + 6)) + " paper=" + std::to_string(s32(bytes, p + 8)) +
                   "x" + std::to_string(s32(bytes, p + 12)) + " margins=" + std::to_string(s32(bytes, p + 16)) + "," +
                   std::to_string(s32(bytes, p + 20)) + "," + std::to_string(s32(bytes, p + 24)) + "," +
                   std::to_string(s32(bytes, p + 28)) + " cells=" + std::to_string(s16(bytes, p + 32)) + "x" +
                   std::to_string(s16(bytes, p + 34));
            break;
        case RWM_END_PAGE: out += " end of page"; break;
        case RWM_END_LINE: out += " end of line"; break;
        case RWM_TEXT: {
            // The text and the font name have variable length, so each later field is placed by
            // the lengths before it. For "Page 1", n is 6: the font's length is at p + 36 and its
            // name at p + 38, with style and size behind that name.
            const std::size_t n = static_cast<std::size_t>(s16(bytes, p + 28));
            const std::size_t m = static_cast<std::size_t>(s16(bytes, p + 30 + n));
            out += " text " + item_header(bytes, p) + " \"" + bytes.substr(p + 30, n) + "\" font(" +
                   std::to_string(m) + ")\"" + bytes.substr(p + 32 + n, m) + "\" style=" +
                   std::to_string(s32(bytes, p + 32 + n + m)) + " size=" + std::to_string(s16(bytes, p + 36 + n + m));
            break;
        }
        case RWM_LINE:
            out += " line " + item_header(bytes, p) + " kind=" + std::to_string(s16(bytes, p + 28)) +
                   " second=" + std::to_string(s16(bytes, p + 30));
            break;
        case RWM_IMAGE: {
            // For the name "logo", n is 4 and the block's offset stands at p + 34, in the last
            // four bytes of a 38-byte payload.
            const std::size_t n = static_cast<std::size_t>(s16(bytes, p + 28));
            out += " image " + item_header(bytes, p) + " \"" + bytes.substr(p + 30, n) +
                   "\" data=" + std::to_string(s32(bytes, p + 30 + n));
            // The block is listed under the record that carries it. Records that share the picture
            // show just its offset in data=, which is how the golden file proves that it is stored
            // once.
            if (r.block) {
                const std::size_t b = r.block;
                const int stride = s16(bytes, b), rows = s16(bytes, b + 4), entries = s16(bytes, b + 6);
                out += "\n  block stride=" + std::to_string(stride) + " width=" + std::to_string(s16(bytes, b + 2)) +
                       " rows=" + std::to_string(rows) + " palette=" + std::to_string(entries) +
                       " bits=" + std::to_string(s16(bytes, b + 8)) + " bytes " +
                       shown_text(bytes.substr(b + 10, static_cast<std::size_t>(entries * 4 + rows * stride)));
            }
            break;
        }
        case RWM_FILE: {
            const std::size_t n = static_cast<std::size_t>(s16(bytes, p + 28));
            // The embedded bytes start where the payload ends, at p + length, and not inside it.
            const long count = s32(bytes, p + 30 + n);
            out += " file " + item_header(bytes, p) + " \"" + bytes.substr(p + 30, n) + "\" count=" +
                   std::to_string(count) + " \"" + bytes.substr(p + static_cast<std::size_t>(r.length),
                                                                static_cast<std::size_t>(count)) + "\"";
            break;
        }
        case RWM_WEBDATA:
            out += " web data";
            // Entries are a 16-bit key, a 16-bit length and the text, packed without padding. The
            // loop asks for a whole 4-byte head to be left before it reads one, and each pass
            // moves on by 4 plus the text's length.
            for (std::size_t e = p; e + 4 <= p + static_cast<std::size_t>(r.length);) {
                const std::size_t length = static_cast<std::size_t>(u16(bytes, e + 2));
                out += " [" + std::to_string(u16(bytes, e)) + " \"" + bytes.substr(e + 4, length) + "\"]";
                e += 4 + length;
            }
            break;
        // A type without a case of its own is still listed with its offset, type number and
        // length.
        default: break;
        }
        out += "\n";
    }
    return out;
}

// A 1-bit picture, 3 pixels by 2, of two colours.
RwItem *picture_item(const RwLayout &layout, int column, const char *name)
{
    RwItem *item = rw_item_new();
    // The content, the image, the palette and the pixels are separate allocations that the item
    // comes to own. They must stay separate, as a test below frees some of them one by one.
    auto *content = static_cast<RwImageContent *>(rw_alloc(sizeof(RwImageContent)));
    auto *image = static_cast<RwImage *>(rw_alloc(sizeof(RwImage)));
    image->bytes_per_row = 1;
    image->rows = 2;
    image->width = 3;
    image->palette_entries = 2;
    image->bits_per_pixel = 1;
    image->palette = static_cast<unsigned char *>(rw_alloc(8));
    // Two entries of four bytes. The second is spelled with letters so that it is easy to find in
    // the golden listing and in the test that reads a pixel's colour.
    const unsigned char palette[8] = {0, 0, 0, 0, 'R', 'G', 'B', 0};
    std::memcpy(image->palette, palette, 8);
    image->pixels = static_cast<unsigned char *>(rw_alloc(2));
    // The highest bit is the leftmost pixel: 0xa0 starts with 101 and 0x40 with 010, so the two
    // rows are each other's opposite. The pixel at 0, 0 has colour 1, whose red value is 'R'.
    image->pixels[0] = 0xa0;
    image->pixels[1] = 0x40;
    content->name = rw_strndup(name, -1);
    content->image = image;
    item->flags = RW_ITEM_IMAGE;
    item->content = content;
    item->column = column;
    // Positions are 100 units per column here, matching the width of 300 for 3 cells.
    item->x = column * 100;
    item->width = 300;
    item->cells = 3;
    item->length = 3;
    item->height = 200;
    item->column_unit = layout.column_width;
    item->line_unit = layout.line_height;
    return item;
}

// Just the name is filled in; the count of bytes is left alone, since the recorder takes the
// contents from the named file when the line is put. That file must exist by then.
RwItem *file_item(const RwLayout &layout, int column, const char *name)
{
    RwItem *item = rw_item_new();
    auto *content = static_cast<RwFileContent *>(rw_alloc(sizeof(RwFileContent)));
    content->name = rw_strndup(name, -1);
    item->flags = RW_ITEM_FILE;
    item->content = content;
    item->column = column;
    item->x = column * 100;
    item->width = 500;
    item->cells = 5;
    item->length = 5;
    item->height = 100;
    item->column_unit = layout.column_width;
    item->line_unit = layout.line_height;
    return item;
}

RwWebData *webdata(std::initializer_list<std::pair<int, const char *>> entries)
{
    auto *data = static_cast<RwWebData *>(rw_alloc(sizeof(RwWebData)));
    // Plain entries are added one after another, so several can stand side by side, while any
    // other key is set through its code. The result belongs to the caller until it is hung on an
    // item.
    for (const auto &[code, text] : entries)
        code == kRwWebPlainKey ? rw_webdata_add_plain(data, text) : rw_webdata_set(data, code, text);
    return data;
}

struct Played {
    std::vector<std::string> records;
};

// The callback handed to the page player: it notes each record as its type number, followed by a
// description when it carries an item. Answering 0 lets the playing go on to the next record.
int collect(int type, void *block, void *context)
{
    auto *played = static_cast<Played *>(context);
    std::string text = std::to_string(type);
    // A page record's block is not an RwmItem and must not be cast to one. Records such as an end
    // of line come without a block and are noted by number alone.
    if (block && type != RWM_PAGE)
        text += " " + describe_item(&static_cast<RwmItem *>(block)->item);
    played->records.push_back(text);
    return 0;
}

class RwMetafile : public OutputTest {
protected:
    // Each test works inside the temporary directory, so bare names such as "golden.rwm" and
    // "graph.tmp" are made there and cannot meet files of another test. The directory to go back
    // to is kept in before_.
    void SetUp() override
    {
        OutputTest::SetUp();
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override
    {
        // Going back comes before the base class tears down, so the process is not left standing
        // in a temporary directory that is being removed.
        std::filesystem::current_path(before_);
        OutputTest::TearDown();
    }

    // Three pages: text, a line, the same picture on every page, an embedded file, web data.
    void write_three_pages(const std::string &name)
    {
        // The file to embed has to be there before page 1 is put. The recorder removes it after
        // copying, so every call makes it anew.
        test_support::write_file("graph.tmp", "GRAPH");
        const RwHandle device = open_device("rwmetafile", name);
        ASSERT_NE(device, 0u);
        RwLayout layout = session_layout(device);
        RwWebData *page_data = webdata({{77, "120"}, {kRwWebPlainKey, "x"}});
        // The layout just points at the page's web data, which stays the test's own; it is freed
        // after the device has been released and can no longer read it.
        layout.webdata = page_data;
        for (int page = 1; page <= 3; page++) {
            // A new item is made for every page, with equal picture contents under the same name
            // "logo". This is what lets the recorder store the pixels once and refer to them from
            // later pages.
            Line first({text_item(layout, 0, 10, "Page " + std::to_string(page)), line_item(layout, 12, 20, 3),
                        picture_item(layout, 40, "logo")});
            first.first()->webdata = webdata({{kRwWebPlainKey, "onclick=x()"}});
            put_lines(device, layout, {&first});
            if (page == 1) {
                Line second({file_item(layout, 0, "graph.tmp")});
                put_lines(device, layout, {&second});
            }
            // Ejected between pages only: page 3 is still open when the device is released, so
            // closing an unfinished page is covered too.
            if (page < 3)
                rw_device_eject(device);
        }
        rw_device_release(device);
        rw_webdata_free(page_data);
    }

    std::filesystem::path before_;
};

TEST_F(RwMetafile, AFileOfThreePagesByteForByte)
{
    write_three_pages("golden.rwm");
    const std::string bytes = read_bytes("golden.rwm");
    // The listing comes from the walker above, so a mistake shared by the runtime's writer and
    // reader would still show.
    test_support::expect_golden("report", "metafile_three_pages", listing(bytes));
    EXPECT_FALSE(std::filesystem::exists("graph.tmp")) << "the embedded file is removed once copied";

    // The reader agrees.
    RwmView *view = rw_mtf_open_view("golden.rwm");
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(static_cast<const char *>(rw_mtf_page_data(view, 101)), "Untitled");
    // Item 0 is the number of pages and item 1 the current page, which is the first one right
    // after opening.
    EXPECT_EQ(rw_mtf_page_info(view, 0), 3);
    EXPECT_EQ(rw_mtf_page_info(view, 1), 1);
    EXPECT_EQ(rw_mtf_page_info(view, 3), 12240);
    EXPECT_EQ(rw_mtf_page_info(view, 5), 360);
    EXPECT_EQ(rw_mtf_page_info(view, 8), 240);
    const auto *layout = static_cast<const RwLayout *>(rw_mtf_page_data(view, 100));
    EXPECT_STREQ(rw_webdata_find(layout->webdata, 77), "120");
    Played played;
    EXPECT_EQ(rw_mtf_play_page(view, collect, &played), 0);
    // Page record, text, line, picture and end of line, then the embedded file on a line of its
    // own, and the end of the page. Web data has no entry, as it arrives attached to its page or
    // item.
    EXPECT_EQ(played.records, (std::vector<std::string>{"1", "3 Page 1", "6 line 3", "7 item", "4", "8 item", "4", "2"}));
    // Two records of one picture decode to two pictures from the same block.
    RwmReader reader{view->stream, view->size, 0, 0, nullptr, 0, 0};
    std::vector<unsigned char> reds;
    for (int page = 1; page <= 3; page++) {
        rw_mtf_goto_page(view, 0, page);
        // Page numbers start at 1 but the view's table at 0, hence page - 1. The reader shares the
        // stream with the view, so the position is set explicitly before records are read.
        kw_seek(view->stream, view->pages[page - 1].offset, SEEK_SET);
        for (int type = rw_mtf_read_record(&reader); type && type != RWM_END_PAGE; type = rw_mtf_read_record(&reader)) {
            // Every decoded block is given back with rw_mtf_free_decoded under the same type,
            // since the type decides what the block holds.
            void *block = rw_mtf_decode(type, &reader);
            if (type == RWM_IMAGE) {
                const auto *content = static_cast<RwImageContent *>(static_cast<RwmItem *>(block)->item.content);
                ASSERT_NE(content->image, nullptr);
                unsigned char rgb[3];
                rw_image_pixel(content->image, 0, 0, rgb);
                reds.push_back(rgb[0]);
            }
            if (type == RWM_FILE && page == 1) {
                const auto *content = static_cast<RwFileContent *>(static_cast<RwmItem *>(block)->item.content);
                EXPECT_EQ(content->count, 5);
                // The original graph.tmp is gone by now, so the name in the decoded content leads
                // to a file with the extracted bytes. It is read before the block is freed.
                EXPECT_EQ(read_bytes(content->name), "GRAPH");
            }
            rw_mtf_free_decoded(type, block);
        }
    }
    // The reader is cleared while the view is still open, because it works on the view's stream.
    rw_mtf_reader_clear(&reader);
    EXPECT_EQ(reds, (std::vector<unsigned char>{'R', 'R', 'R'}));
    rw_mtf_close_view(view);
}

TEST_F(RwMetafile, PagesAreVisitedAndPlayedWithinTheFile)
{
    write_three_pages("three.rwm");
    RwmView *view = rw_mtf_open_view("three.rwm");
    ASSERT_NE(view, nullptr);
    // With 0 as the second argument the page number is absolute, counted from 1.
    rw_mtf_goto_page(view, 0, 2);
    EXPECT_EQ(rw_mtf_page_info(view, 1), 2);
    for (int target : {0, 4, 2})
        rw_mtf_goto_page(view, 0, target);
    EXPECT_EQ(rw_mtf_page_info(view, 1), 2) << "page 0, a page beyond and the current page change nothing";
    // With 1 the number is counted from the last page, so 0 means page 3 itself.
    rw_mtf_goto_page(view, 1, 0);
    EXPECT_EQ(rw_mtf_page_info(view, 1), 3);
    // From the last page's record on, everything but its end of page.
    Played rest;
    EXPECT_EQ(rw_mtf_play_on(view, collect, &rest), 0);
    EXPECT_EQ(rest.records, (std::vector<std::string>{"1", "3 Page 3", "6 line 3", "7 item", "4"}));
    // With 2 the number is relative to the current page: from page 3, two back is page 1.
    rw_mtf_goto_page(view, 2, -2);
    EXPECT_EQ(rw_mtf_page_info(view, 1), 1);

    // Pages 2 to 5 of a file of three play 2 and 3.
    const RwHandle device = open_device("recording", "played");
    EXPECT_EQ(rw_mtf_play_to_device(device, view, 2, 5), 0);
    rw_device_release(device);
    std::vector<std::string> pages;
    // The recording driver logs more than drawn text, so the entries are narrowed down to the one
    // line that tells which page was drawn.
    for (const std::string &entry : driver_log())
        if (entry.rfind("6 draw Page", 0) == 0)
            pages.push_back(entry);
    EXPECT_EQ(pages, (std::vector<std::string>{"6 draw Page 2 @0", "6 draw Page 3 @0"}));
    // The handle was released above and must no longer lead to a device.
    EXPECT_STREQ(rw_device_get(device) ? "open" : "released", "released");
    rw_mtf_close_view(view);

    // A file without pages opens and plays nothing.
    const RwHandle empty = open_device("rwmetafile", "empty.rwm");
    rw_device_release(empty);
    // A recorder that was given no lines writes the four magic bytes and nothing else.
    EXPECT_EQ(read_bytes("empty.rwm"), std::string("RW\x06\x03", 4));
    view = rw_mtf_open_view("empty.rwm");
    ASSERT_NE(view, nullptr);
    // With no page to describe, every item answers 0 instead of reading from a page table that has
    // no entries.
    for (int item = 0; item <= 8; item++)
        EXPECT_EQ(rw_mtf_page_info(view, item), 0) << item;
    EXPECT_EQ(rw_mtf_page_data(view, 100), nullptr);
    const RwHandle none = open_device("recording", "none");
    // Opening the device may log entries of its own. Clearing the log afterwards leaves just what
    // the playing adds, which must be nothing.
    driver_log().clear();
    // A range of 0 to 0 stands for the whole file, as in the round trip below.
    EXPECT_EQ(rw_mtf_play_to_device(none, view, 0, 0), 0);
    EXPECT_TRUE(driver_log().empty());
    rw_device_release(none);
    rw_mtf_close_view(view);
    EXPECT_EQ(rw_mtf_open_view(""), nullptr);
    EXPECT_EQ(rw_mtf_open_view("absent.rwm"), nullptr);
    // The first three bytes match and the fourth differs, so all four bytes of the magic have to
    // be compared.
    test_support::write_file("foreign.rwm", "RW\x06\x04 not ours");
    EXPECT_EQ(rw_mtf_open_view("foreign.rwm"), nullptr);
}

// The corpus of the round trip: centred and flowing text, blank lines, jumps down the page,
// boxes, hidden text, a line below the page's end, page breaks, a page without an end.
void feed_corpus(RwHandle device, RwLayout layout)
{
    // The layout is a copy, but its line height must be the one the direct device used, since the
    // jumps below are worked out from it.
    Line title({text_item(layout, 0, 60, "Patients", RW_ALIGN_CENTRE)});
    Line names({text_item(layout, 0, 10, "Name", RW_ALIGN_LEFT), text_item(layout, 10, 10, "Smith", RW_ALIGN_LEFT),
                text_item(layout, 30, 8, "1,234.50", RW_ALIGN_FLOW_RIGHT)});
    Line hidden({text_item(layout, 0, 10, "secret", 0, RW_STYLE_HIDDEN), text_item(layout, 12, 5, "after")});
    Line spaces({text_item(layout, 0, 5, "   ")});
    put_lines(device, layout, {&title});
    // A null line stands for a blank one.
    rw_device_put_line(device, nullptr, &layout);
    put_lines(device, layout, {&names, &hidden, &spaces});
    // Five lines have been put so far, so a jump to nine line heights leaves a gap that the player
    // has to rebuild from positions alone.
    rw_device_set_position(device, 0, 9 * layout.line_height, &layout);
    Line box({line_item(layout, 0, 1, 7), line_item(layout, 1, 10, 3), line_item(layout, 11, 1, 6)});
    Line under({line_item(layout, 0, 1, 4), text_item(layout, 2, 8, "in a box"), line_item(layout, 11, 1, 4)});
    put_lines(device, layout, {&box, &under});
    rw_device_eject(device);
    rw_device_set_position(device, 0, 3 * layout.line_height, &layout);
    Line late({text_item(layout, 5, 10, "page two")});
    put_lines(device, layout, {&late});
    // Sixty rows run past the end of the page without an eject. They must not begin a page of
    // their own: the test below still expects three pages, even on paper 20 lines long.
    for (int row = 0; row < 60; row++) {
        Line filler({text_item(layout, 0, 4, "row " + std::to_string(row))});
        put_lines(device, layout, {&filler});
    }
    rw_device_eject(device);
    Line last({text_item(layout, 0, 9, "last page")});
    put_lines(device, layout, {&last});
    // A blank line at the very end and no eject after it, so the last page has to be finished by
    // the release.
    rw_device_put_line(device, nullptr, &layout);
}

TEST_F(RwMetafile, AReportPlayedThroughAMetafileWritesWhatItWroteDirectly)
{
    // Run once with the driver's default paper and once with a small page, where the sixty rows
    // overrun much sooner.
    for (const char *paper : {(const char *)nullptr, "40 x 20"}) {
        RwLayout request = rw_layout_unset();
        if (paper)
            rw_layout_parse(&request, 0, paper, nullptr, nullptr, nullptr, nullptr);
        const RwHandle direct = open_device("text", "direct.txt", &request);
        // One layout feeds both devices. Had the recorder used its own session layout, the two
        // texts could differ for reasons that have nothing to do with the metafile.
        const RwLayout layout = session_layout(direct);
        feed_corpus(direct, layout);
        // Releasing completes the output, so each device is released before its file is opened or
        // compared.
        rw_device_release(direct);

        const RwHandle recorder = open_device("rwmetafile", "corpus.rwm");
        feed_corpus(recorder, layout);
        rw_device_release(recorder);
        RwmView *view = rw_mtf_open_view("corpus.rwm");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(rw_mtf_page_info(view, 0), 3);
        // Opened without the paper request: the page size has to reach the text driver through the
        // metafile for the 40 x 20 case to match.
        const RwHandle played = open_device("text", "played.txt");
        EXPECT_EQ(rw_mtf_play_to_device(played, view, 0, 0), 0);
        rw_device_release(played);
        rw_mtf_close_view(view);
        const std::string expected = read_bytes("direct.txt");
        // Keeps two empty or nearly empty files from passing as equal.
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(shown_text(read_bytes("played.txt")), shown_text(expected)) << (paper ? paper : "defaults");
    }
}

TEST_F(RwMetafile, ADeviceOpenedFromAMetafileDeviceContinuesItsFile)
{
    const RwHandle parent = open_device("rwmetafile", "shared.rwm");
    RwLayout layout = session_layout(parent);
    Line first({text_item(layout, 0, 5, "first")});
    put_lines(parent, layout, {&first});
    rw_device_eject(parent);

    const std::string description = make_device_file(dir_, "cells", "font_size 12\n");
    RwDeviceRequest request{};
    request.device_file = description.c_str();
    // Passing the parent's handle makes the new device share the parent's file; the request itself
    // names just a device description.
    const RwHandle child = rw_device_open(parent, &request);
    ASSERT_NE(child, 0u);
    Line second({text_item(layout, 0, 6, "second")});
    put_lines(child, layout, {&second});
    rw_device_eject(child);
    // Releasing the child answers the parent's handle, and the parent can go on writing behind the
    // child's page.
    EXPECT_EQ(rw_device_release(child), parent);
    Line third({text_item(layout, 0, 5, "third")});
    put_lines(parent, layout, {&third});
    rw_device_release(parent);

    RwmView *view = rw_mtf_open_view("shared.rwm");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rw_mtf_page_info(view, 0), 3) << "one chain through both devices' pages";
    const std::vector<Record> records = walk(read_bytes("shared.rwm"));
    // The child must not write a second title record into the middle of the shared file.
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const Record &r) { return r.type == RWM_HEADER; }), 1);
    std::vector<std::string> texts;
    for (int page = 1; page <= 3; page++) {
        rw_mtf_goto_page(view, 0, page);
        Played played;
        EXPECT_EQ(rw_mtf_play_page(view, collect, &played), 0);
        // Entry 0 is the page record, so entry 1 is the page's first item, here its single text.
        texts.push_back(played.records[1]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"3 first", "3 second", "3 third"}));
    rw_mtf_close_view(view);
}

TEST_F(RwMetafile, PayloadsStayWithinWhatALengthCanSay)
{
    rw_error_set_level(16);
    // Messages from before are dropped, so that the count below covers this test's own warnings.
    shown().clear();
    const RwHandle device = open_device("rwmetafile", "limits.rwm");
    RwLayout layout = session_layout(device);
    // Record lengths are signed 16-bit values with a maximum of 32,767, so this text cannot be
    // stored whole.
    const std::string long_text(40000, 'a');
    const std::string entry(15000, 'w');
    RwItem *text = text_item(layout, 0, 80, long_text);
    const std::string beyond(3000, 'd'); // 2 x 15,004 + 3,004 bytes pass 32,767
    text->webdata = webdata({{kRwWebPlainKey, entry.c_str()}, {kRwWebPlainKey, entry.c_str()},
                             {kRwWebPlainKey, beyond.c_str()}});
    RwItem *no_pixels = picture_item(layout, 10, "none");
    auto *content = static_cast<RwImageContent *>(no_pixels->content);
    // The pixels are taken away from the inside out while the content and its name stay, which
    // makes an item that names a picture without having one.
    sm_ffree(content->image->palette);
    sm_ffree(content->image->pixels);
    sm_ffree(content->image);
    content->image = nullptr;
    RwItem *odd_depth = picture_item(layout, 20, "odd");
    // Three bits per pixel is not a depth the recorder stores. The record is still written, with
    // its name but without pixels.
    static_cast<RwImageContent *>(odd_depth->content)->image->bits_per_pixel = 3;
    Line first({text, no_pixels, odd_depth});
    Line second({text_item(layout, 0, 5, "after")});
    put_lines(device, layout, {&first, &second});
    rw_device_release(device);
    // The text and the web data are both cut, yet a single warning is expected for the two.
    ASSERT_EQ(shown().size(), 1u) << "warned once: " << shown().back().text;
    EXPECT_EQ(lines_of(shown()[0].text).back(), "Message: Truncating lines in report.");

    const std::string bytes = read_bytes("limits.rwm");
    for (const Record &r : walk(bytes))
        EXPECT_GE(r.length, 0) << r.offset;
    RwmView *view = rw_mtf_open_view("limits.rwm");
    ASSERT_NE(view, nullptr);
    RwmReader reader{view->stream, view->size, 0, 0, nullptr, 0, 0};
    std::vector<std::string> seen;
    // Reading ends at type 0, which is what the reader answers when no further record can be read.
    for (int type = rw_mtf_read_record(&reader); type; type = rw_mtf_read_record(&reader)) {
        void *block = rw_mtf_decode(type, &reader);
        if (type == RWM_TEXT) {
            const RwItem &item = static_cast<RwmItem *>(block)->item;
            seen.push_back("text " + std::to_string(item.length) + " web " +
                           std::to_string(rw_cell_count(rw_webdata_strings(item.webdata))));
        } else if (type == RWM_IMAGE) {
            const auto *image = static_cast<RwImageContent *>(static_cast<RwmItem *>(block)->item.content);
            seen.push_back(std::string("image ") + image->name + (image->image ? " with pixels" : " without"));
        }
        rw_mtf_free_decoded(type, block);
    }
    rw_mtf_reader_clear(&reader);
    rw_mtf_close_view(view);
    // A text record needs 28 + 2 + 2 + 4 + 2 = 38 bytes besides its two strings, so with an empty
    // font name 32,767 - 38 = 32,729 characters are left. Of the three web entries two fit and the
    // third is dropped whole, not cut. The next line arrives intact after all this.
    EXPECT_EQ(seen, (std::vector<std::string>{"text 32729 web 2", "image none without", "image odd without",
                                              "text 5 web 0"}));
}

TEST_F(RwMetafile, DamagedFilesAreReadWithinTheirBytes)
{
    write_three_pages("good.rwm");
    const std::string good = read_bytes("good.rwm");
    const std::vector<Record> records = walk(good);
    std::vector<Record> pages, images, texts;
    for (const Record &r : records) {
        if (r.type == RWM_PAGE)
            pages.push_back(r);
        if (r.type == RWM_IMAGE)
            images.push_back(r);
        if (r.type == RWM_TEXT)
            texts.push_back(r);
    }
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(images.size(), 3u);
    // Takes the file by value and returns a changed copy of the same size, so the good file stays
    // as it is and the offsets of its records hold for the copies too. Bytes are stored lowest
    // first, as the format has them.
    auto patch32 = [](std::string bytes, std::size_t at, long value) {
        for (int i = 0; i < 4; i++)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
        return bytes;
    };
    auto patch16 = [](std::string bytes, std::size_t at, int value) {
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
        return bytes;
    };
    const std::size_t name_length = 4; // "logo"
    struct Case {
        const char *what;
        std::string bytes;
        // Page 0 cases still have a view that opens; just a wrong magic makes opening fail.
        int pages;       // -1: refused
        bool pictures;   // the pictures still decode
        bool plays;      // every page plays to its end
    } cases[] = {
        {"a chain cycle", patch32(good, pages[1].offset + 4, static_cast<long>(pages[0].offset)), 2, true, true},
        {"an offset past the end", patch32(good, pages[0].offset + 4, static_cast<long>(good.size() + 100)), 1, true, true},
        {"stride below width", patch16(good, images[0].block + 2, 32767), 3, false, true},
        {"a negative length", patch16(good, texts[0].offset + 2, 0x8001), 3, true, false},
        {"an image offset with no block",
         patch32(good, images[1].offset + 4 + kRwmItemHeader + 2 + name_length, static_cast<long>(good.size() - 2)), 3,
         false, true},
        // An item beyond what a 16-bit count of lines holds is played within it.
        {"an item two billion twips down", patch32(good, texts[0].offset + 4, 0x7fffffff), 3, true, true},
        {"no magic", "RX" + good.substr(2), -1, true, true},
        {"the magic alone", good.substr(0, 4), 0, true, true},
    };
    for (const Case &c : cases) {
        test_support::write_file("damaged.rwm", c.bytes);
        RwmView *view = rw_mtf_open_view("damaged.rwm");
        if (c.pages < 0) {
            EXPECT_EQ(view, nullptr) << c.what;
            // Nothing was opened, so there is nothing to play or close.
            continue;
        }
        ASSERT_NE(view, nullptr) << c.what;
        EXPECT_EQ(rw_mtf_page_info(view, 0), c.pages) << c.what;
        bool all_played = true;
        int pictures = 0;
        for (int page = 1; page <= view->count; page++) {
            rw_mtf_goto_page(view, 0, page);
            Played played;
            // Every page is tried even after a failure, so a damaged first page does not hide
            // trouble on the later ones.
            all_played &= rw_mtf_play_page(view, collect, &played) == 0;
        }
        // Every picture record decoded, whatever else happened.
        RwmReader reader{view->stream, view->size, 0, 0, nullptr, 0, 0};
        for (const Record &image : images) {
            // The offsets come from the good file. In the file cut down to its magic they lie past
            // the end, and such a record is passed over instead of decoded.
            if (kw_seek(view->stream, static_cast<long>(image.offset), SEEK_SET) < 0 ||
                rw_mtf_read_record(&reader) != RWM_IMAGE)
                continue;
            void *block = rw_mtf_decode(RWM_IMAGE, &reader);
            const auto *content = static_cast<RwImageContent *>(static_cast<RwmItem *>(block)->item.content);
            // A picture that cannot be read still gives an item, with a null image, so the record
            // can be decoded without counting as a picture.
            pictures += content && content->image ? 1 : 0;
            rw_mtf_free_decoded(RWM_IMAGE, block);
        }
        rw_mtf_reader_clear(&reader);
        EXPECT_EQ(all_played, c.plays) << c.what;
        // The pictures are compared just for the cases that keep all three pages.
        if (c.pages == 3) {
            EXPECT_EQ(pictures == 3, c.pictures) << c.what << ": " << pictures;
        }
        // Played to the text driver it ends, whatever it found.
        const RwHandle text = open_device("text", "damaged.txt");
        // The result is not checked, since a damaged page may well make the playing fail. What
        // matters is that the call returns and the device can be released normally.
        rw_mtf_play_to_device(text, view, 0, 0);
        rw_device_release(text);
        rw_mtf_close_view(view);
        // A limit of one megabyte catches a far-off position that is turned into an endless run of
        // blank lines, as the item two billion twips down might be.
        EXPECT_LT(std::filesystem::file_size("damaged.txt"), 1u << 20) << c.what;
    }
}

} // namespace
} // namespace rw_test
