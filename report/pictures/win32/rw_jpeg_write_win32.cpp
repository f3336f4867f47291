// The Windows build links no libjpeg (it reads JPEG pictures through vntjpeg.dll by name), so
// it writes none: the HTML driver then embeds the picture another way.
#include "report/pictures/rw_pictures.h"

int rw_jpeg_write(const RwImage *, std::FILE *) { return -1; }
