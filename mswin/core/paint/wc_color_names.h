/* Colour names of the colour map on the window system. A colour edit may name a colour of the
 * colour map ("blue"); the window system reads only triples and the system colour names. */
#ifndef VNT_MSWIN_WC_COLOR_NAMES_H
#define VNT_MSWIN_WC_COLOR_NAMES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The colour text to resolve for a colour text of a presentation record: a triple or system
 * colour name as it is; a name of the colour map as the first triple or system colour name
 * along its aliases, else as the basic colour of the attribute the aliases end in (what the
 * terminal shows). A name the colour map does not resolve, or one standing for an inherited
 * background, stays as it is. The answer lives until the next call. */
const char *wc_color_map_text(const char *text, int32_t foreground);

/* One part of a colour record made ready for resolving: *text mapped as above, and the flags to
 * resolve it with. A name that comes out as a system colour name gets the part's system flag
 * (the record marks only what the screen named as one); a background name standing for an
 * inherited background gets the form flag (0x10). A part already marked as a system colour
 * stays as it is. Lives as wc_color_map_text's answer does. */
uint32_t wc_color_map_part(const char **text, uint32_t flags, int32_t foreground);

#ifdef __cplusplus
}
#endif

#endif
