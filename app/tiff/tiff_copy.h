// Copying one TIFF page between two open files: its tags, then its strips or tiles as raw
// compressed bytes, so every compression scheme is kept exactly and no codec runs.
#pragma once

#include <tiffio.h>

#include <vector>

// 1 when the page's tags and data were copied, 0 when not (a page libtiff cannot describe, an
// old-style JPEG page, a strip or tile that cannot be read or written). A caller copying many
// pages passes one buffer for all of them, so the heap is not given back and faulted in again
// for every page.
int copy_tiff_directory(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer = nullptr);
int copy_tiff_strips(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer = nullptr);
int copy_tiff_tiles(TIFF *input, TIFF *output, std::vector<unsigned char> *buffer = nullptr);

// The mode an output page file is opened with: the input's byte order (raw strips of 16-bit
// samples would otherwise come back swapped), BigTIFF when the input is one.
const char *tiff_output_mode(TIFF *input);

// Options that keep libtiff's complaints about damaged files off the error output (the runtime
// may own the terminal) and bound its single allocations. Freed with TIFFOpenOptionsFree.
TIFFOpenOptions *tiff_quiet_options();
