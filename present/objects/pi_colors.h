// Colours of presentation objects. The screen manager describes a colour as a character
// attribute word plus optional colour texts (edit keys 83 and 84); the layer turns them into one
// colour record per form, element, label and graphics object: foreground and background texts
// the driver resolves, flags saying where each came from, and whether the background is
// inherited from the form or the grid. A change count on every record lets dependent records
// see that an inherited colour changed; the comparison rule is switchable, which is how a
// system-colour change or a 3-D switch ripples through all windows.
#pragma once

#include "screen/objects/sm_screen.h"

#include <cstdint>

struct PiForm;
struct PiObject;
struct PiLabel;
struct PiGraph;

// Flags of a colour record
enum : std::uint8_t {
    PI_COLOR_FG_SYSTEM = 0x01,
    PI_COLOR_BG_SYSTEM = 0x02,
    PI_COLOR_REVERSE = 0x04,
    PI_COLOR_BG_FROM_FORM = 0x10,
    PI_COLOR_BG_FROM_GRID = 0x20,
};

// Kinds of a colour of a colour set
enum : int {
    PI_COLOR_TEXT = 1,
    PI_COLOR_BASIC = 3,
    PI_COLOR_SYSTEM = 4,
    PI_COLOR_INHERITED = 5,
    PI_COLOR_FROM_FORM = 6,
    PI_COLOR_FROM_GRID = 7,
};

struct PiColorPair {
    int kind;
    int index;        // kind 3: basic colour index
    const char *text; // kinds 1 and 4
};

struct PiColorSpec {
    unsigned attributes;
    PiColorPair pair[2]; // foreground, background
    void *reference;     // the screen or grid area an inherited background comes from
    int reference_kind;  // SM_OBJ_SCREEN or SM_OBJ_AREA
};

struct PiColorRecord {
    char *foreground;
    int foreground_capacity;
    char *background;
    int background_capacity;
    std::uint8_t flags;
    std::uint32_t attributes;
    std::uint32_t change_count;
    void *inherited_from;        // PiForm or grid PiGraph
    std::uint32_t inherited_count;
    void *source;                // the screen or grid area it is looked up by
};

// The comparison rule: brings `record` up to date with `fresh`; 1 changed, 0 not, -1 no memory.
typedef int (*PiColorRule)(PiColorRecord *record, const PiColorRecord *fresh);

// Set-up: the basic colour table from the driver, and the default rule.
void pi_colors_init();
void pi_colors_default_rule();
// Gives the basic colour texts back (shut-down, tests).
void pi_colors_reset();
const char *pi_basic_color(int index);

// The attribute value of the record (creating and filling it on first use); -1 no memory.
int pi_form_colors(PiForm *form, const char **background, int *flags);
int pi_obj_colors(PiObject *obj, const char **foreground, const char **background, int *flags,
                  void **inherited_drvobj);
int pi_label_colors(PiLabel *label, const char **foreground, const char **background, int *flags,
                    void **inherited_drvobj);
int pi_graph_colors(PiGraph *graph, const char **foreground, const char **background, int *flags,
                    void **inherited_drvobj);
// Rebuild from the screen manager and apply the rule; *changed tells. 0 without a record.
int pi_form_colors_refresh(PiForm *form, int *changed);
int pi_obj_colors_refresh(PiObject *obj, int *changed);
int pi_label_colors_refresh(PiLabel *label, int *changed);
int pi_graph_colors_refresh(PiGraph *graph, int *changed);
int pi_attr_colors(unsigned attributes, const char **foreground, const char **background);
int pi_elem_colors(SmElement *element, const char **foreground, const char **background);
void pi_colors_syscolor_refresh(PiForm *form);
void pi_colors_3d_refresh(PiForm *form);
void pi_colors_free(void *record);

// Colour sources: 0, or -2 for a null object.
int qi_screen_color_spec(SmScreen *screen, PiColorSpec *colour_set);
int qi_field_color_spec(SmElement *element, int occurrence_attr, PiColorSpec *colour_set);
int qi_label_color_spec(SmLabel *label, PiColorSpec *colour_set);
int qi_graph_color_spec(SmArea *area, PiColorSpec *colour_set);
int qi_attr_color_spec(unsigned attributes, PiColorSpec *colour_set);

// Turns a colour set into a fresh record (texts pointing into the colour set or the basic table).
void pi_color_spec_to_record(const PiColorSpec *colour_set, PiColorRecord *record, int spec_failed);
