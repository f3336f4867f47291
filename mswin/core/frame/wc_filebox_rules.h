// Decisions of the file boxes that need no window system: the filter list that sm_filetypes
// builds (pairs of description and pattern, each ended by NUL, the list by one more NUL), the
// default filters made from the initial pattern, the bounded copy of the initial file name,
// the default extension and the directory of a chosen path.
#pragma once

#include <cstddef>
#include <string>

#include "vnt/sm_mswin.h"

// The file-name buffer of the common dialogs, with its NUL.
constexpr std::size_t WC_FILEBOX_NAME_SIZE = 256;

// The filter list of the layer's state record as one text (NULs inside, without the final
// NUL that ends the list); empty when none.
std::string wc_filebox_filters();

// Copies the initial name into the buffer of WC_FILEBOX_NAME_SIZE: 0, or -1 (buffer emptied)
// when it does not fit with its NUL. A null name gives the empty text.
int wc_filebox_copy_initial(char *buffer, const char *initial);

// Builds the default filters for the initial pattern in the buffer (of WC_FILEBOX_NAME_SIZE):
// the screens' pair when the pattern is "*." and the screen extension (then "; *.scr" follows
// the pattern, in the buffer too, unless the extension is scr), a known pattern's pair, another
// "*.x" pattern as its own description, then "All Files (*.*)". -1 when "; *.scr" does not fit
// in the buffer (nothing is appended then, the pattern pair stays as it was); else 0.
int wc_filebox_default_filters(char *buffer, const char *screen_extension);

// The default extension: the text after "*." of the list's first pattern, when that pattern
// begins with "*." followed by anything but "*"; empty otherwise.
std::string wc_filebox_default_extension(const std::string &filters);

// Everything before the last backslash of a path; false when it has none.
bool wc_filebox_directory_of(const std::string &path, std::string &directory);

// Labels of the option boxes: every '&' not followed by a letter doubled.
std::string wc_filebox_option_label(const char *label);
