// report/pictures/ owns the pictures and charts of a report as files: the report writer's own
// GIF (with its LZW decoder) and BMP readers, which make a picture text array (one character or
// two a pixel, colour lines "#rrggbb", in the layout of the XPM format), that array turned into
// RGB rows (rw_picture_text.cpp, rw_gif_read.cpp, rw_bmp_read.cpp); the reader table, the
// candidate files of a picture name and the per-screen picture cache (rw_picture_load.cpp);
// charts dumped into the chart library's own file and converted for a driver
// (rw_chart_files.cpp); the BMP writer (rw_bmp_write.cpp) and the JPEG writer on libjpeg
// (posix/; the Windows build has no libjpeg linked and answers -1, win32/).
//
// Readers never trust the sizes a file gives: a picture larger than kRwPictureMaxPixels, or
// whose rows would pass the end of its file, is refused before anything is allocated.
#pragma once

#include <cstdio>

#include "report/drivers/rw_driver.h"

// The most pixels a picture read from a file may have (4096 x 4096): what a report prints fits
// well inside it, and a damaged or hostile header cannot make the reader allocate more. Sizes
// are multiplied in 64 bits: a Windows long has 32, and 65535 x 65535 would wrap.
constexpr long long kRwPictureMaxPixels = 4096LL * 4096LL;

// Picture text arrays ----------------------------------------------------------------------------

// Entry 0 "W H COLOURS CPP", then the colour lines, the pixel rows top first, a null pointer.
// Characters per pixel: 1 below 64 colours, else 2. Colour lines are left blank for the caller
// (rw_picture_text_colour); rows are filled with the character of colour 0. Null when the sizes
// are not positive, pass the maximum, or memory runs out.
char **rw_picture_text_new(int colours, int width, int height);
void rw_picture_text_free(char **text);
// The characters per pixel of an array made for that many colours.
int rw_picture_text_cpp(int colours);
// Writes colour line index (1-based entry index + 1) as the colour's characters and " c #rrggbb".
void rw_picture_text_colour(char **text, int index, unsigned char red, unsigned char green, unsigned char blue);
// Writes pixel x of a row as colour index's characters.
void rw_picture_text_pixel(char *row, int x, int index, int cpp);
// Fills the image (24-bit RGB rows, no palette): 0; -1 out of memory or a header that does not
// parse; -14 more than two characters per pixel or a colour not starting with "#"; -2 a colour
// whose digit count is not a multiple of 3 (or none at all). The image is left zeroed on failure.
int rw_picture_to_rgb(char **text, RwImage *image);

// Readers ----------------------------------------------------------------------------------------

// The readers: a picture text array, or null for a file that is not of the format, is damaged,
// passes the maximum, or cannot be read. The stream forms read from the stream's position.
char **rw_gif_read(const char *file_name);
char **rw_gif_read_stream(std::FILE *stream);
char **rw_bmp_read(const char *file_name);
char **rw_bmp_read_stream(std::FILE *stream);

using RwPictureReaderFn = char **(*)(const char *file_name);
struct RwPictureReader {
    RwPictureReaderFn read;
    const char *extension;
};
// The reader table {bmp, gif}, ended by an entry without a reader.
const RwPictureReader *rw_picture_readers();
// Library members of the name (kind 254) first, then files along the runtime's file search,
// reader by reader, with and without the reader's extension: the first array read, or null.
char **rw_picture_read(const char *name);

// Loading and the cache --------------------------------------------------------------------------

// The content of a picture object (its active_pixmap): from the report screen's cache when a
// loaded entry of the name is there, else read and cached. The content belongs to the cache
// (its flags are set) and lives until rw_picture_cache_free. Null without a picture name or
// when no cache can hold it; a picture that cannot be read gives a content without image, and
// the next use tries again.
RwImageContent *rw_picture_load(void *object);
// Frees every entry of a screen's cache list with its picture.
void rw_picture_cache_free(void *list);
// The name of the file the cached picture was exported to (the HTML driver's JPEG), or null;
// setting it copies the name (null clears it): 0, or -1 when the content is not cached.
const char *rw_picture_export_name(const RwImageContent *content);
int rw_picture_set_export_name(const RwImageContent *content, const char *name);

// The content of a picture (type 12: RwImageContent) or chart (type 13: RwFileContent) record's
// object; null for other types or when nothing could be made.
void *rw_item_content(int type, void *object);

// Charts -----------------------------------------------------------------------------------------

// Dumps the chart object into a temporary ".v" file in the chart library's format: the content
// (its name set even when the save failed), or null when no temporary name could be made.
RwFileContent *rw_chart_dump(void *object);
// Converts the dump *file_name for target 1 ("wmf") or any other ("eps"): the dump is removed
// and *file_name replaced by the converted file's name (null when no name could be made).
void rw_chart_convert(char **file_name, int target);
enum : int {
    RW_CHART_EPS = 0,
    RW_CHART_WMF = 1,
};

// Writers ----------------------------------------------------------------------------------------

// A baseline JPEG (quality 90) of the image to the stream: 0, or -1 for no image, no rows, no
// stream, a libjpeg error, or a build without libjpeg.
int rw_jpeg_write(const RwImage *image, std::FILE *stream);
// The content's image as a Windows BMP file: 0, 1 when the file cannot be written, or 2, nothing
// opened, when the file would pass the 4 GB its 32-bit sizes can describe.
int rw_bmp_write(const RwImageContent *content, const char *file_name);
