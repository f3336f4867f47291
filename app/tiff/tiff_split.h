// Splitting a multi-page TIFF file into one file per page, each page copied without decoding.
#pragma once

// Results of split_tiff_pages.
#define TIFF_SPLIT_OK 0
#define TIFF_SPLIT_PAGE_FAILED (-1)   // a page could not be copied; its file is removed
#define TIFF_SPLIT_CANNOT_CREATE (-2) // an output file could not be created
#define TIFF_SPLIT_CANNOT_OPEN (-3)   // the input cannot be opened (or no TIFF support is built in)

extern "C" {

// Writes page n of input to prefix + n as "%.5d" + ".tif" (the prefix used as given, a directory
// path included), from page 0. The pages written before a failure stay.
int split_tiff_pages(const char *input, const char *prefix);

}
