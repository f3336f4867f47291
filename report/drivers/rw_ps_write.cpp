// What the "postscript" driver writes besides its operations: the procedures every page calls,
// pictures as hexadecimal grey samples, and the formatting of numbers, texts, face names and the
// title. Numbers go through std::to_chars, which ignores the locale: a report printed under a
// decimal-comma locale still writes "18.00", and no process-wide locale switch is made per number.
//
// The page procedures place each text line by its band (its top and bottom offset in twips):
// every placement leaves an entry on the operand stack, and "jline" at the end of the output line
// takes them back newest first, so that right-flowing texts (pushrstack) are placed once what
// stands right of them is known.
#include "report/drivers/rw_ps_state.h"

#include <charconv>
#include <cstring>

#include "report/geometry/rw_geometry.h"
#include "report/windows/rw_windows.h"
#include "vnt/rw_hooks.h"

const char kRwPsProcedures[] =
    // Underlined text: a rule under the string at the font's underline position and thickness
    // (scaled for 12 points), on a path of its own so that the page's lines are not stroked here.
    "/ushow { gsave currentpoint newpath moveto\n"
    "  currentfont /FontInfo known { currentfont /FontInfo get } { 1 dict } ifelse\n"
    "  dup /UnderlinePosition known { dup /UnderlinePosition get } { -100 } ifelse 12 mul 1000 div\n"
    "  exch dup /UnderlineThickness known { /UnderlineThickness get } { pop 50 } ifelse 12 mul 1000 div\n"
    "  setlinewidth 0 exch rmoveto dup stringwidth pop 0 rlineto stroke grestore show } def\n"
    "/tshow { 0 gt { ushow } { show } ifelse } def\n"
    "/sshow { 0 gt { tshow } { pop pop } ifelse } def\n"
    "/is_inside { /ic exch def /ib exch def /ia exch def ib ia le ia ic le and } def\n"
    // Bands: y1, y2 and off, ind of them in use.
    "/set_st_off { /sw exch def /sc2 exch def /sc1 exch def /sfound false def\n"
    "  0 1 ind 1 sub { /si exch def\n"
    "    y1 si get sc1 ge y1 si get sc2 le and y2 si get sc1 ge and y2 si get sc2 le and\n"
    "    { y1 si sc1 put y2 si sc2 put off si sw put /sfound true def } if } for\n"
    "  sfound not ind 255 lt and { y1 ind sc1 put y2 ind sc2 put off ind sw put /ind ind 1 add def } if } def\n"
    "/get_st_off { /gc2 exch def /gc1 exch def /gmin 0 def /gany false def\n"
    "  0 1 ind 1 sub { /gi exch def\n"
    "    gc1 y1 gi get y2 gi get is_inside gc2 y1 gi get y2 gi get is_inside or\n"
    "    { gany { off gi get gmin lt { /gmin off gi get def } if } { /gmin off gi get def /gany true def } ifelse } if\n"
    "  } for gmin } def\n"
    // The ten operands of a text line: x y top bottom width text underline visible face size.
    "/rw_args { /sz exch def /fc exch def /vis exch def /ul exch def /str exch def /w exch def\n"
    "  /c2 exch def /c1 exch def /y exch def /x exch def\n"
    "  fc findfont sz scalefont setfont /fw w str stringwidth pop sub def } def\n"
    "/rw_queued { c1 c2 0 false /rstack rstack 1 add def } def\n"
    "/nmvto { rw_args x y moveto str ul vis sshow c1 c2 fw set_st_off rw_queued } def\n"
    "/cmvto { rw_args x fw 2 div add y moveto str ul vis sshow c1 c2 0 set_st_off rw_queued } def\n"
    "/rmvto { rw_args x fw add y moveto str ul vis sshow c1 c2 0 set_st_off rw_queued } def\n"
    "/lmvto { rw_args /lo c1 c2 get_st_off def x lo sub y moveto str ul vis sshow\n"
    "  c1 c2 fw lo add set_st_off rw_queued } def\n"
    "/fmvto { rw_args x y moveto c1 c2 0 set_st_off rw_queued } def\n"
    "/pushrstack { true /rstack rstack 1 add def } def\n"
    "/poprstack { rstack {\n"
    "    { rw_args /po c1 c2 get_st_off def x fw add po add y moveto str ul vis sshow\n"
    "      c1 c2 fw po add set_st_off }\n"
    "    { set_st_off } ifelse\n"
    "  } repeat /rstack 0 def } def\n"
    "/jline { /ind 0 def poprstack /ind 0 def } def\n"
    "/dummypic { 2 2 8 [2 0 0 -2 0 0] {<7090A0C0>} image } def\n"
    "/readstring { currentfile exch readhexstring pop } def\n";

void rw_ps_number(std::string &out, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) {
        out += "0.00";
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // printf's "%.2f" writes -0.00 as "-0.00"; to_chars agrees, and ghostscript reads both.
    out.append(text);
}

void rw_ps_escape(std::string &out, const char *text, long length)
{
    for (long i = 0; i < length && text[i]; i++) {
        const char c = text[i];
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
}

void rw_ps_face(std::string &out, const char *face)
{
    const std::size_t start = out.size();
    for (const char *p = face; p && *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 32 || c >= 127 || std::strchr("()<>[]{}/%", c))
            continue;
        out += static_cast<char>(c);
    }
    if (out.size() == start)
        out += "Courier";
}

RwPsPaper rw_ps_paper(const RwLayout *layout)
{
    constexpr int kLetterWidth = 612, kLetterHeight = 792;
    if (!layout || layout->paper_width <= 0 || layout->paper_height <= 0)
        return RwPsPaper{kLetterWidth, kLetterHeight, "Letter"};
    RwPsPaper paper{(layout->paper_width + 10) / 20, (layout->paper_height + 10) / 20, "Custom"};
    if (const RwPaper *known = rw_paper_match(layout->paper_width, layout->paper_height)) {
        // The table's names read "210 x 297mm (A4)": the name is what the parentheses hold.
        const char *open = std::strchr(known->name, '(');
        const char *close = open ? std::strchr(open, ')') : nullptr;
        if (open && close && close > open + 1) {
            const std::string name(open + 1, static_cast<std::size_t>(close - open - 1));
            paper.name = name.find(' ') == std::string::npos ? name : "(" + name + ")";
        }
    }
    return paper;
}

std::string rw_ps_title(const char *title)
{
    if (!title || !*title)
        return "Untitled";
    std::string text(title);
    // A line break or other control character would end the comment line early.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return text;
}

namespace {

constexpr unsigned kGuiGreyHex = 8;

} // namespace

int rw_ps_image(const RwImage *image, std::FILE *stream)
{
    if (!stream)
        return 0;
    if (!image || image->width <= 0 || image->rows <= 0) {
        std::fputs("dummypic\n", stream);
        return 0;
    }
    std::fprintf(stream, "/rwpixmapbuf %d string def\n", image->width);
    std::fprintf(stream, "%d %d 8 [%d 0 0 %d 0 0]\n", image->width, image->rows, image->width, -image->rows);
    std::fputs("{rwpixmapbuf  readstring} image\n", stream);
    if (image->flags & RW_IMAGE_PLATFORM) {
        RwImageGrey request{stream, image};
        if (rw_mw_gui_hook)
            rw_mw_gui_hook(kGuiGreyHex, 0, &request);
        return 0;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(static_cast<std::size_t>(image->width) * 2 + 64);
    long count = 0;
    for (int y = 0; y < image->rows; y++) {
        for (int x = 0; x < image->width; x++, count++) {
            if (count % 32 == 0)
                out += '\n';
            unsigned char rgb[3];
            rw_image_pixel(image, x, y, rgb);
            const int grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
            out += kHex[grey >> 4];
            out += kHex[grey & 15];
        }
        if (out.size() >= 8192 || y + 1 == image->rows) {
            std::fwrite(out.data(), 1, out.size(), stream);
            out.clear();
        }
    }
    return 0;
}
