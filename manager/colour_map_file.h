// The colour-map file named by the setup variable SMCOLMAP (file kind 15).
#pragma once

#include <stddef.h>

// Finds the file by name as a file of kind 15 and keeps its whole image for the colour tables,
// replacing an image loaded before. 0, -1 when no such file is found, -2 when it cannot be read.
int sm_colmap_load(const char *name);
// The kept image, or null; its size in *size.
const unsigned char *sm_colmap_image(size_t *size);
