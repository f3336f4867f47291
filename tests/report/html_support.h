// Shared by the tests of the "html" driver: a device on a file of the test's folder with the
// report writer's library open (the navigation images are its members), items with web data,
// the document with the process id of its temporary names masked, and the checkers that read
// it back (tests/report/html_check.py, xmllint, djpeg; the Windows build has none of them).
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "property/handlers/pr_handlers.h"
#include "report/pictures/rw_pictures.h"
#include "tests/report/output_support.h"
#include "tests/report/postscript_support.h"
#include "tests/report/report_sources.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_pi_props.h"
#include "vnt/sm_prop.h"

namespace rw_test {

// Sets web properties on an item (code, text pairs).
inline RwItem *with_web(RwItem *item, std::initializer_list<std::pair<int, const char *>> entries)
{
    if (!item->webdata)
        item->webdata = static_cast<RwWebData *>(sm_zalloc(sizeof(RwWebData)));
    for (const auto &entry : entries)
        rw_webdata_set(item->webdata, entry.first, entry.second);
    return item;
}

inline int count_of(const std::string &text, const std::string &piece)
{
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        n++;
    return n;
}

// A document as the tests read it: lines end in LF on every host (the driver writes a text file,
// CR LF on Windows).
inline std::string html_text(const std::string &path)
{
    std::string text = read_bytes(path);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The document as goldens hold it: lines end in LF, and "wzkTMP<pid>-" is "wzkTMPpid-".
inline std::string masked_html(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return std::regex_replace(text, std::regex("wzkTMP[0-9]+-"), "wzkTMPpid-");
}

// The checkers ------------------------------------------------------------------------------------

inline std::vector<std::string> text_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

struct CheckRun {
    int status = -1;
    std::string out;
};

// What a program printed (standard output and error together) and its status.
inline CheckRun run_checker(const test_support::TempDir &dir, const std::string &program, const std::vector<std::string> &arguments)
{
    CheckRun run;
    const std::string out = dir.file("check.out"), err = dir.file("check.err");
    run.status = test_support::run_program(program, arguments, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, out, err);
    run.out = read_bytes(out) + read_bytes(err);
    return run;
}

inline bool have_program(const std::string &path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
#endif
}

// tests/report/html_check.py on the document with the options given.
inline CheckRun html_check(const test_support::TempDir &dir, const std::string &html, std::vector<std::string> options = {})
{
#ifdef VNT_PYTHON
    options.insert(options.begin(), {std::string(VNT_SOURCE_DIR) + "/tests/report/html_check.py", html});
    return run_checker(dir, VNT_PYTHON, options);
#else
    (void)dir;
    (void)html;
    (void)options;
    return CheckRun{0, ""};
#endif
}

// What xmllint's HTML parser says of the document beyond what the driver's markup always draws:
// its navigation bar and page index close an anchor and a heading around a table, which the
// parser calls unexpected (libxml2 2.9.14's wording).
inline std::vector<std::string> xmllint_complaints(const test_support::TempDir &dir, const std::string &html)
{
    if (!have_program("/usr/bin/xmllint"))
        return {};
    const CheckRun run = run_checker(dir, "/usr/bin/xmllint", {"--html", "--noout", html});
    std::vector<std::string> left;
    for (const std::string &line : text_lines(run.out)) {
        const bool known = line.find("HTML parser error : Unexpected end tag : a") != std::string::npos ||
                           line.find("HTML parser error : Unexpected end tag : h3") != std::string::npos;
        // A complaint is three lines: the message, the source line and a caret under it.
        if (line.find("parser error") != std::string::npos && !known)
            left.push_back(line);
    }
    return left;
}

inline bool jpeg_decodes(const test_support::TempDir &dir, const std::string &jpeg)
{
    if (!have_program("/usr/bin/djpeg"))
        return true;
    const CheckRun run = run_checker(dir, "/usr/bin/djpeg", {"-outfile", dir.file("decoded.ppm"), jpeg});
    return run.status == 0 && run.out.empty();
}

// The fixture ---------------------------------------------------------------------------------------

class HtmlTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // The web properties (links, markup, scripts) the runtime installs at start-up.
        ASSERT_EQ(web_prop_install(), 0);
        ASSERT_EQ(web_prop_hook_install(), 0);
        rw_drv_register_all();
        library_ = sm_l_open((std::string(VNT_TEST_BINARY_DIR) + "/data/report/vntrw4.lib").c_str());
        output_ = dir_.file("report.html");
    }
    void TearDown() override
    {
        if (library_ >= 0)
            sm_l_close(library_);
        rw_html_set_opener(nullptr);
        rw_drv_free_all();
        TreeTest::TearDown();
    }

    RwHandle html_device(const std::string &output)
    {
        RwDeviceRequest request{};
        request.driver = "html";
        request.output = output.empty() ? nullptr : output.c_str();
        request.overwrite = 1;
        RwLayout unset = rw_layout_unset();
        request.layout = &unset;
        return rw_device_open(0, &request);
    }
    RwHandle html_device() { return html_device(output_); }

    // Puts the lines on one page and closes the device: the document.
    std::string one_page(std::initializer_list<Line *> lines, RwHandle device = 0)
    {
        if (!device)
            device = html_device();
        RwLayout layout = session_layout(device);
        for (Line *line : lines)
            for (RwItem *item = line->first(); item; item = item->next)
                rw_device_set_font(device, item);
        put_lines(device, layout, lines);
        rw_device_release(device);
        return html_text(output_);
    }

    int library_ = -1;
    std::string output_;
    test_support::TempDir dir_;
};

} // namespace rw_test
