// The colour map (file kind 15, named by SMCOLMAP): per installation, the colour names and what
// they mean, the default colour of each class of object, the named line and box styles, and the
// fonts each output device class offers. Loaded once at start-up; a missing or unreadable map
// leaves every table empty (colours then fall back to fixed values, styles to the callers'
// defaults, fonts keep their own names).
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "vnt/sm_kfile.h"

// Finds the file by name as a file of kind 15 and keeps its whole image for the colour tables,
// replacing an image loaded before. 0, -1 when no such file is found, -2 when it cannot be read
// or is no valid colour map (the tables are then empty).
int sm_colmap_load(const char *name);
// The kept image, or null; its size in *size.
const unsigned char *sm_colmap_image(size_t *size);

// Record types of the file.
enum {
    COLMAP_REC_NAMES = 10,
    COLMAP_REC_DEFAULTS = 11,
    COLMAP_REC_STYLES = 12,
    COLMAP_REC_FONTS = 13,
};

struct ColourName {
    std::string name, alias; // alias empty when none
    unsigned attr;
};
struct DefaultColour {
    int index;
    int kind; // 2: the colour cannot be resolved
    unsigned attr;
    std::string name; // empty when none
};
struct StyleName {
    int number;
    std::string name;
};
// Restriction flags of a font entry.
enum : unsigned {
    FONT_BOLD_ONLY = 0x1,
    FONT_NO_BOLD = 0x2,
    FONT_ITALIC_ONLY = 0x4,
    FONT_NO_ITALIC = 0x8,
    FONT_UNDERLINED_ONLY = 0x10,
    FONT_NO_UNDERLINE = 0x20,
};
struct ColourMapFont {
    unsigned flags;
    std::vector<unsigned char> sizes; // points
    std::string face, device_face;
};
struct DeviceClass {
    bool used = false;
    std::string name;
    std::vector<unsigned char> sizes;
    std::string default_face, second_name;
    int default_size = 0; // points
    int spare = 0;
    std::vector<ColourMapFont> fonts; // sorted by face, equal faces in file order
};

constexpr int COLMAP_CLASS_SLOTS = 255;

extern "C" {
// Reads the file (kind 15) by name or over an open file object. 0, or -1 (every table is then
// empty).
int sm_colormap_load(const char *name);
int sm_colormap_load_file(KFILE *file);
void sm_colormap_clear(void);

// The faces and sizes a device class offers, asked with entries of the font list (its name is
// the face). The callbacks answer non-zero to stop; the one that stops counts as passed.
typedef int (*ColmapFaceFn)(int font, int index, void *data);
typedef int (*ColmapSizeFn)(int points, int index, void *data);
// The class's first font entry whose face is the font's name, or null.
const ColourMapFont *sm_colormap_face_entry(int font, int device_class);
// Each distinct face of the class in face order, as a new font entry holding the face name that
// the callback owns; the number of faces passed.
int sm_colormap_faces(int device_class, ColmapFaceFn callback, void *data);
// The sizes in points of the font's face entry, or of the class when the face lists none,
// ascending, each once; the number passed. 0 when the class lists no sizes or no fonts.
int sm_colormap_sizes(int font, int device_class, ColmapSizeFn callback, void *data);
// 1 when the class lists sizes and fonts and the font's face entry lists sizes, else 0.
int sm_colormap_face_has_sizes(int font, int device_class);
} // extern "C"

// Reads a colour map image in memory (the fuzz target's way in); 0 or -1.
int sm_colormap_load_image(const unsigned char *data, size_t size);

// Lookups. A colour name's attribute: 0 and *attr set, or -1 when not listed.
int sm_colormap_colour(const char *name, unsigned *attr);
// The default colour of an index, or null.
const DefaultColour *sm_colormap_default(int index);
// A named style's number (names compared without regard to case), -1 when not listed.
int sm_colormap_style(const char *name);
// A device class slot (0 display, 1 windows, 2 postscript, 3 text, 4.. others), or null when
// the slot is empty.
const DeviceClass *sm_colormap_class(int slot);
// The tables as read (tests, the writer).
const std::vector<ColourName> &sm_colormap_names();
const std::vector<DefaultColour> &sm_colormap_defaults();
const std::vector<StyleName> &sm_colormap_styles();
// Whether a size in tenths of a point is offered by a list (an empty list offers every size).
bool sm_colormap_size_ok(int tenths, const std::vector<unsigned char> &sizes);

// The colour map's text source: one item per line,
//   colour NAME = ATTR [alias ALIAS]
//   default INDEX = ATTR [NAME] [unresolved]
//   style NAME = NUMBER
//   class NAME [sizes N...] [face FACE] [second NAME] [size N]
//   font FACE device DEVICE [sizes N...] [flags N]      (a font of the class above)
// numbers decimal or 0x hexadecimal; "#" starts a comment line. Compiled into a colour map
// file by the writer below. 0, or -1 with a message naming the line in error.
int sm_colormap_compile(const std::string &source, KFILE *out, std::string &error);
