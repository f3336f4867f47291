// tm/styles/ owns application styles: the style and modality records and the styles file
// (style_file.cpp), choosing a field's style for a mode (style_choice.cpp), and applying styles
// to fields and menus with the attributes saved at START (style_apply.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Display-attribute bits that styles widen and clear.
constexpr unsigned kStyleForeground = 0x87;   // foreground colour 0-7 and HILIGHT
constexpr unsigned kStyleBColor = 0x0700;     // B_COLOR: the background colour
constexpr unsigned kStyleBInherited = 0x4000; // B_INHERITED
constexpr unsigned kStyleBHilight = 0x8000;   // B_HILIGHT
constexpr unsigned kStyleBackAtt = kStyleBColor | kStyleBInherited | kStyleBHilight; // B_BACKATT

// Names hold at most 31 characters (a 32nd byte always ends them).
constexpr std::size_t kStyleNameMax = 31;
constexpr int kStyleModes = 6;

struct TmStyle {
    std::string name;
    unsigned attribute_mask = 0;
    unsigned attribute_value = 0;
    unsigned protect_mask = 0;
    unsigned protect_value = 0;
    unsigned char_class = 0;
    int required = 0;   // 1 set, 2 clear, other: the field's own
    int selection = 0;  // 1 selected/active, 2 not, other: the field's own
    // Only in full ("KWST") files; kept, not used when styles are applied.
    unsigned extra_numbers[2] = {0, 0};
    std::string extra_texts[2];
    std::string procedure;
};

struct TmModality {
    std::string name;
    std::string styles[kStyleModes];
};

struct TmStyleSet {
    std::vector<TmStyle> styles;
    std::vector<TmModality> modalities;
};

// Names of styles and classes compare without case (Windows-1252).
bool tm_style_name_equal(const char *a, const char *b);

// Reads a styles file's bytes into the set (same names replace, new ones are appended). 0; 1
// when the magic is foreign (nothing read). A file cut short keeps the records read before
// the cut.
int tm_styles_parse(const unsigned char *data, std::size_t size, TmStyleSet *set);

// The styles read from the file (empty until tm_load_styles) and the switch.
TmStyleSet &tm_style_set();
bool tm_styles_on();

// A style by name: the file's first, then the built-ins; null when neither has it.
const TmStyle *tm_style_find(const char *name);
// The style name a class gives for a mode: the file's modality of that name, else the built-in
// class; null when the class is unknown. Mode must be 0-5.
const char *tm_class_style_name(const char *class_name, int mode);
// The style of a class for a mode, falling back to the default class (empty name) when the
// class is unknown, names a missing style or "-none-"; null only for "-none-" itself.
const TmStyle *tm_class_style(const char *class_name, int mode);

// Where a field stands, as far as the built-in class goes.
struct TmFieldPlace {
    const char *modality = nullptr;  // DM_MODALITY (null: none)
    bool in_view = false;            // a member of a table view
    bool version_column = false;     // DM_VERCOL begins with y
    bool view_updatable = false;     // its table view's DM_UPDATABLE is yes
    bool key_column = false;         // its DM_COLUMN is one of the view's DM_PKEY columns
    bool link = false;               // the field stands for a link
};
// The style class of a field: its DM_MODALITY, or the built-in class of its place ("" for a
// field in no table view: no style); "-none-" stays as it is.
std::string tm_field_class(const TmFieldPlace &place);
// The style a field gets in a mode: null for none.
const TmStyle *tm_field_style(const TmFieldPlace &place, int mode);

// The place of a widget on the current screen.
struct SmWidget;
TmFieldPlace tm_widget_place(SmWidget *widget);

// The styles of a mode for the items of every menu of the six menu-bar slots. 0, or
// DM_TM_BAD_MODE for a mode outside 0-5.
int tm_apply_menu_bar_styles(int mode);
