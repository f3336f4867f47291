// Shared by the tests of the "postscript" driver: a device on a file of the test's folder, the
// document with its creation date masked, and items of every kind.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "report/pictures/rw_pictures.h"
#include "tests/report/output_support.h"
#include "vnt/sm_rw.h"

namespace rw_test {

// The document as the goldens hold it: the creation date is the day's, and lines end in LF (the
// driver writes a text stream, CRLF on Windows).
inline std::string masked_document(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    const std::string label = "%%CreationDate: ";
    const std::size_t at = text.find(label);
    if (at != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        text.replace(at + label.size(), end - at - label.size(), "DATE");
    }
    return text;
}

// A picture item of the content (owned by the caller) at a column, width cells wide and height
// lines high.
inline RwItem *ps_picture_item(const RwLayout &layout, int column, int width, int height, RwImageContent *content)
{
    RwItem *item = rw_item_new();
    item->flags = RW_ITEM_IMAGE;
    item->content = content;
    item->column = column;
    item->x = column * 100;
    item->width = width * 100;
    item->height = height * 100;
    item->cells = width;
    item->length = width;
    item->column_unit = layout.column_width;
    item->line_unit = layout.line_height;
    return item;
}

// Resolves the fonts of a line's text items for the device, as the output session does when it
// makes them.
inline void set_fonts(RwHandle device, Line &line)
{
    for (RwItem *item = line.first(); item; item = item->next)
        rw_device_set_font(device, item);
}

// Ghostscript, which the tests check every document with (scripts/install-deps.sh installs it);
// "" when it is not there. The Windows build has none to run.
inline std::string ghostscript()
{
#ifdef _WIN32
    return "";
#else
    for (const char *path : {"/usr/bin/gs", "/usr/local/bin/gs"})
        if (std::FILE *file = std::fopen(path, "rb")) {
            std::fclose(file);
            return path;
        }
    return "";
#endif
}

struct GhostscriptRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs ghostscript quietly, safely and in batch on the arguments, in the folder.
inline GhostscriptRun run_ghostscript(const test_support::TempDir &dir, std::vector<std::string> arguments)
{
    GhostscriptRun run;
    const std::string program = ghostscript();
    if (program.empty()) {
        ADD_FAILURE() << "ghostscript (gs) is not installed: scripts/install-deps.sh installs it";
        return run;
    }
    arguments.insert(arguments.begin(), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"});
    run.status = test_support::run_program(program, arguments, {"PATH=/usr/bin:/bin", "HOME=" + dir.file("")},
                                           dir.file("gs.out"), dir.file("gs.err"));
    run.out = read_bytes(dir.file("gs.out"));
    run.err = read_bytes(dir.file("gs.err"));
    return run;
}

// A document ghostscript reads through without a complaint (on hosts that have it).
inline void expect_ghostscript_reads(const test_support::TempDir &dir, const std::string &path)
{
#ifndef _WIN32
    const GhostscriptRun run = run_ghostscript(dir, {"-sDEVICE=nullpage", path});
    EXPECT_EQ(run.status, 0) << path << "\n" << run.out;
    EXPECT_EQ(run.err, "") << path;
#else
    (void)dir;
    (void)path;
#endif
}

// The words of a text run's output as shown_text gives it, a form feed (shown as \f) counting as
// a blank.
inline std::vector<std::string> words_of(std::string text)
{
    for (std::size_t at = text.find("\\f"); at != std::string::npos; at = text.find("\\f", at))
        text.replace(at, 2, " ");
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A document a PostScript run wrote holds what the same request printed with the text driver
// (shown_text of its output): as many pages, counted at the end, and, read by ghostscript where
// there is one, the same words in the same order. No text, no document.
inline void expect_postscript_holds(const test_support::TempDir &dir, const std::string &ps_file,
                                    const std::string &text, const std::string &what)
{
    const std::string document = masked_document(read_bytes(ps_file));
    if (text.empty()) {
        EXPECT_EQ(document, "") << what;
        return;
    }
    // The text file's pages end in form feeds, all but the last.
    int pages = 1;
    for (std::size_t at = text.find("\\f"); at != std::string::npos; at = text.find("\\f", at + 2))
        pages++;
    EXPECT_NE(document.find("%%Pages: " + std::to_string(pages) + "\n%%EOF\n"), std::string::npos) << what;
#ifndef _WIN32
    expect_ghostscript_reads(dir, ps_file);
    const GhostscriptRun run = run_ghostscript(dir, {"-sDEVICE=txtwrite", "-sOutputFile=-", ps_file});
    ASSERT_EQ(run.status, 0) << what << "\n" << run.err;
    EXPECT_EQ(words_of(run.out), words_of(text)) << what << "\n" << run.out;
#else
    (void)dir;
#endif
}

// Runs a request to text and to PostScript, margins 0 for both (each driver has margins of its
// own where none are given), and checks that the document holds what the text run printed.
inline void expect_postscript_run_like_text(const test_support::TempDir &dir, const std::string &name,
                                            const std::string &request)
{
    const std::string common = request + " topmargin=0 bottommargin=0 leftmargin=0 rightmargin=0 overwrite nocancel";
    const std::string text_file = dir.file(name + ".txt"), ps_file = dir.file(name + ".ps");
    ASSERT_EQ(sm_rw_runreport((common + " driver=text output=" + text_file).c_str()), 0) << name;
    ASSERT_EQ(sm_rw_runreport((common + " driver=postscript output=" + ps_file).c_str()), 0) << name;
    const std::string text = shown_text(read_bytes(text_file));
    EXPECT_NE(text, "") << name;
    expect_postscript_holds(dir, ps_file, text, name);
    EXPECT_TRUE(shown().empty()) << name << ": " << shown().front().text;
}

class PostScriptTest : public OutputTest {
protected:
    RwHandle ps_device(RwLayout *layout = nullptr)
    {
        RwLayout unset = rw_layout_unset();
        RwDeviceRequest request{};
        request.driver = "postscript";
        request.output = output_.c_str();
        request.overwrite = 1;
        request.nocancel = 1;
        request.layout = layout ? layout : &unset;
        const RwHandle device = rw_device_open(0, &request);
        EXPECT_NE(device, 0u);
        return device;
    }
    // The document written, checked by ghostscript first.
    std::string document() const
    {
        expect_ghostscript_reads(dir_, output_);
        return masked_document(read_bytes(output_));
    }

    std::string output_ = dir_.file("report.ps");
};

} // namespace rw_test
