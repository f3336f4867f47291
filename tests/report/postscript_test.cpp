// The "postscript" driver's documents: whole documents against goldens (creation date masked),
// and the pieces a printer trips over when they are wrong: escapes, face names, numbers, the
// comment lines, picture data. Ghostscript reads them in tests/report/posix/.
#include "tests/report/postscript_support.h"

#include "manager/display/colour_map_file.h"

namespace rw_test {
namespace {

// These tests push pages through the PostScript device and search or compare the text that comes
// out. Most follow one path: ps_device opens the device, session_layout gives the layout in use,
// text_item or ps_picture_item fills a Line, and put_lines prints it. The device is released
// before document() is read, because the last page and the trailer are complete only then. The
// font map is shared outside the device, so a test that loads one also clears it.
class RwPostScript : public PostScriptTest {};

TEST_F(RwPostScript, ThreePagesAnnounceTheirCountAtTheEnd)
{
    const RwHandle device = ps_device();
    RwLayout layout = session_layout(device);
    // Layout lengths are in 1440ths of an inch: 360 / 1440 is a quarter inch. The same margin
    // appears below as the translate by 18 points, since 360 / 20 = 18.
    EXPECT_EQ(layout.left, 360) << "unset margins are a quarter inch";
    for (int page = 1; page <= 3; page++) {
        Line title({text_item(layout, 0, 20, "Page " + std::to_string(page), RW_ALIGN_CENTRE, RW_STYLE_BOLD)});
        // The C++ literal is the text a(b)\c. Both parentheses and the backslash must each gain a
        // backslash in the output, or the PostScript string would end early or swallow the c.
        Line row({text_item(layout, 2, 10, "a(b)\\c"), line_item(layout, 0, 30, 3)});
        set_fonts(device, title);
        set_fonts(device, row);
        EXPECT_EQ(put_lines(device, layout, {&title, &row}), 0);
        // Ejects only separate pages. The third page is finished by the release, and the trailer
        // must still count it.
        if (page < 3)
            rw_device_eject(device);
    }
    rw_device_release(device);
    const std::string text = document();
    EXPECT_NE(text.find("%%Pages: (atend)\n"), std::string::npos);
    EXPECT_NE(text.find("18.00 -18.00 translate\n"), std::string::npos);
    EXPECT_NE(text.find("(a\\(b\\)\\\\c)"), std::string::npos);
    // Comparing the tail, instead of searching for it, also proves that nothing follows the
    // end-of-file comment.
    const std::string trailer = "\n%%Trailer\n%%Pages: 3\n%%EOF\n";
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);
    test_support::expect_golden("report", "ps_three_pages", text);
}

// The document says the paper it is laid out for, so that a printer or viewer places the page on
// that paper: in its comments and as the page device size, Letter when the run names none; a
// page on other paper than the one before it sets its own.
TEST_F(RwPostScript, TheDocumentNamesItsPaper)
{
    // The sizes are whole points, rounded to the nearest: 297 mm is 841.89 points and becomes 842,
    // while 100 mm is 283.46 and becomes 283. A size without a name of its own goes out as Custom.
    struct Case {
        const char *paper; // the request's paper_size, or null
        const char *media;
        const char *size;
    } cases[] = {
        {nullptr, "Letter 612 792", "[612 792]"},
        {"210 x 297 mm", "A4 595 842", "[595 842]"},
        {"8.5 x 14 in", "Legal 612 1008", "[612 1008]"},
        {"100 x 150 mm", "Custom 283 425", "[283 425]"},
    };
    for (const Case &c : cases) {
        RwLayout request = rw_layout_unset();
        if (c.paper) {
            ASSERT_EQ(rw_layout_parse(&request, 0, c.paper, nullptr, nullptr, nullptr, nullptr), 0) << c.paper;
        }
        const RwHandle device = ps_device(&request);
        RwLayout layout = session_layout(device);
        Line row({text_item(layout, 0, 5, "x")});
        set_fonts(device, row);
        put_lines(device, layout, {&row});
        // The second page is laid out on Letter.
        rw_device_eject(device);
        // Only the paper changes; the margins stay as they were. 12240 by 15840 is 8.5 by 11
        // inches at 1440 to the inch, which gives 612 by 792 points.
        RwLayout letter = layout;
        letter.paper_width = 12240;
        letter.paper_height = 15840;
        Line second({text_item(letter, 0, 5, "y")});
        set_fonts(device, second);
        put_lines(device, letter, {&second});
        rw_device_release(device);
        const std::string text = document();
        const std::string media = c.media;
        EXPECT_NE(text.find("%%Pages: (atend)\n%%DocumentMedia: " + media + " 0 () ()\n%%EndComments\n"), std::string::npos)
            << media << "\n" << text.substr(0, 300);
        // The searched text runs from the prolog's end to the first page comment without a gap, so
        // a setup of page 1's own would break the match.
        EXPECT_NE(text.find("%%EndProlog\n%%BeginSetup\n<< /PageSize " + std::string(c.size) +
                            " >> setpagedevice\n%%EndSetup\n%%Page: 1 1\n"),
                  std::string::npos)
            << media;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. In that row both pages are Letter and page 2 must not repeat the size.
        const bool letter_first = media.rfind("Letter", 0) == 0;
        EXPECT_EQ(text.find("%%Page: 2 2\n%%BeginPageSetup\n<< /PageSize [612 792] >> setpagedevice\n%%EndPageSetup\n") !=
                      std::string::npos,
                  !letter_first)
            << media;
        // This also catches a page setup with some other size, which the exact search above would
        // miss.
        EXPECT_EQ(text.find("BeginPageSetup") == std::string::npos, letter_first) << media;
    }
}

TEST_F(RwPostScript, NoPagesWriteNothing)
{
    // The device is opened and released without a put_lines, so neither header comments nor a
    // trailer may appear.
    rw_device_release(ps_device());
    EXPECT_EQ(read_bytes(output_), "");
}

TEST_F(RwPostScript, TheTitleStaysOnItsCommentLine)
{
    const RwHandle device = ps_device();
    // The newline and the control character each become one space, hence two spaces before "list".
    // A newline let through would end the comment and leave showpage on a line of its own, where
    // the interpreter would run it.
    rw_device_set_title(device, "Patients\nshowpage\x01 list");
    RwLayout layout = session_layout(device);
    Line row({text_item(layout, 0, 5, "x")});
    put_lines(device, layout, {&row});
    rw_device_release(device);
    EXPECT_NE(document().find("\n%%Title: Patients showpage  list\n%%Pages: (atend)\n"), std::string::npos);
}

// Faces: bold and italic appended unless the font map says the face has them; whatever the
// face, only a valid PostScript name goes out.
TEST_F(RwPostScript, FacesBecomeValidPostScriptNames)
{
    std::string error;
    const std::string map = test_support::written_bytes([&](KFILE *out) {
        return sm_colormap_compile("class postscript face Courier size 10\n"
                                   "font Heavy device Helvetica-Bold flags 0x1\n",
                                   out, error);
    });
    // The spaces and slash in each expected face make the match cover the whole name, so
    // /CourierNew cannot pass for /Courier. "Heavy" is mapped to Helvetica-Bold, which already has
    // its bold, so only "-Italic" is added; without a map both styles join in one "-BoldItalic"
    // suffix.
    struct Case {
        const char *font;
        std::uint32_t style;
        bool with_map;
        const char *face;
    } cases[] = {
        {"Helvetica", RW_STYLE_BOLD | RW_STYLE_ITALIC, false, " /Helvetica-BoldItalic 12 "},
        {"Helvetica", RW_STYLE_ITALIC, false, " /Helvetica-Italic 12 "},
        {"Heavy", RW_STYLE_BOLD | RW_STYLE_ITALIC, true, " /Helvetica-Bold-Italic 12 "},
        {"Courier New", 0, false, " /CourierNew 12 "},
        {"Bad(Face)/%", 0, false, " /BadFace 12 "},
        {nullptr, 0, false, " /CourierNew 12 "}, // the device's default face
    };
    for (const Case &c : cases) {
        if (c.with_map) {
            ASSERT_EQ(sm_colormap_load_image(reinterpret_cast<const unsigned char *>(map.data()), map.size()), 0) << error;
        }
        const RwHandle device = ps_device();
        RwLayout layout = session_layout(device);
        Line row({text_item(layout, 0, 5, "x", 0, c.style, c.font)});
        set_fonts(device, row);
        put_lines(device, layout, {&row});
        rw_device_release(device);
        // The next row may expect no map, so the map goes after each pass, once the device has
        // finished writing.
        sm_colormap_clear();
        EXPECT_NE(document().find(c.face), std::string::npos) << (c.font ? c.font : "default") << "\n"
                                                              << document().substr(document().find("%%Page: 1"));
    }
}

TEST_F(RwPostScript, ShippedFontMapGivesTheStandardFonts)
{
    ASSERT_EQ(sm_colormap_load((std::string(VNT_TEST_BINARY_DIR) + "/data/colour/vntcolor.bin").c_str()), 0);
    // With the map, a face is replaced by a complete name for its style, such as Oblique for
    // Helvetica but Italic for Times. The null row shows that the device's default face goes
    // through the map too.
    struct Case {
        const char *font;
        std::uint32_t style;
        const char *face;
    } cases[] = {
        {"Courier New", 0, " /Courier 12 "},
        {"Arial", RW_STYLE_BOLD | RW_STYLE_ITALIC, " /Helvetica-BoldOblique 12 "},
        {"Times New Roman", RW_STYLE_ITALIC, " /Times-Italic 12 "},
        {"Times New Roman", RW_STYLE_BOLD, " /Times-Bold 12 "},
        {"Fixed", 0, " /Courier 12 "},
        {nullptr, 0, " /Courier 12 "},
    };
    for (const Case &c : cases) {
        const RwHandle device = ps_device();
        RwLayout layout = session_layout(device);
        Line row({text_item(layout, 0, 5, "x", 0, c.style, c.font)});
        set_fonts(device, row);
        put_lines(device, layout, {&row});
        rw_device_release(device);
        EXPECT_NE(document().find(c.face), std::string::npos) << (c.font ? c.font : "default");
    }
    sm_colormap_clear();
}

TEST_F(RwPostScript, PicturesGoOutAsGreyRowsOf32Pixels)
{
    // 40 x 2: line breaks before pixels 0, 32 and 64, counted across the rows.
    std::vector<unsigned char> pixels(40 * 2 * 3);
    // The plain mean of 30, 60 and 90 is 60 in either channel order. A brightness weighting of
    // 0.299, 0.587 and 0.114 would give about 54 or 66 and fail.
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = 30;
        pixels[i + 1] = 60;
        pixels[i + 2] = 90; // grey 60, 0x3c
    }
    RwImage image{40 * 3, 2, 40, 0, 24, nullptr, pixels.data(), 0};
    RwImageContent shown{nullptr, &image, nullptr, 1};
    RwImageContent missing{nullptr, nullptr, nullptr, 1};
    const RwHandle device = ps_device();
    RwLayout layout = session_layout(device);
    Line row({ps_picture_item(layout, 0, 10, 2, &shown), ps_picture_item(layout, 12, 4, 1, &missing)});
    put_lines(device, layout, {&row});
    rw_device_release(device);
    const std::string text = document();
    const std::string hex32 = [] {
        std::string s;
        for (int i = 0; i < 32; i++)
            s += "3c";
        return s;
    }();
    // Of the 80 pixels, two lines hold 32 each and the last holds 16, which is 32 hex digits. The
    // end of the first row at pixel 40 makes no break.
    const std::string expected = "/rwpixmapbuf 40 string def\n40 2 8 [40 0 0 -2 0 0]\n{rwpixmapbuf  readstring} image\n\n" +
                                 hex32 + "\n" + hex32 + "\n" + hex32.substr(0, 32) + "\ngrestore\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(text.find("gsave"));
    EXPECT_NE(text.find("scale\ndummypic\n\ngrestore\n"), std::string::npos) << "a picture without pixels";
}

} // namespace
} // namespace rw_test
