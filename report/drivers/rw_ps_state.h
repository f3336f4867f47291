// The "postscript" driver's private state and the pieces its operations share: the procedure
// definitions written once at the head of a document, pictures as inline image data, and
// numbers written with "." whatever the process's locale (rw_ps_write.cpp); the operations
// themselves are in rw_ps_driver.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "report/drivers/rw_driver.h"

struct RwPsState {
    std::FILE *stream;
    char *spool_file;     // the temporary file of a spool destination (owned), else null
    int page_height;      // points
    int media_width;      // points: the paper the document's pages are set for, 0 until the head
    int media_height;
    std::int32_t pages;   // pages begun on the stream, continued across devices sharing it
    int page_open;        // a page is begun and not yet shown
    RwPsState *parent;    // the state whose stream this one shares, or null
};

// The procedure definitions (every name the page lines call), written after the header.
extern const char kRwPsProcedures[];

// Appends value with two decimals and a "." (std::to_chars: no locale involved).
void rw_ps_number(std::string &out, double value);
// Appends a text as the inside of a PostScript string: "(", ")" and "\" escaped.
void rw_ps_escape(std::string &out, const char *text, long length);
// Appends a face as a valid PostScript name: characters a name cannot hold are left out ("Courier
// New" becomes "CourierNew", which ghostscript substitutes); "Courier" when nothing is left.
void rw_ps_face(std::string &out, const char *face);
// The paper of a layout (paper width and height in twips) in whole points, and its name for the
// document's comments: the paper's own name when it is a known size ("Letter", "A4"), else
// "Custom".
struct RwPsPaper {
    int width, height;
    std::string name;
};
RwPsPaper rw_ps_paper(const RwLayout *layout);
// Copies a title for a comment line: control characters become blanks, "Untitled" for none.
std::string rw_ps_title(const char *title);
// A picture as inline grey image data, "dummypic" when it has no pixels.
int rw_ps_image(const RwImage *image, std::FILE *stream);
