// Choosing a field's style for a mode: its DM_MODALITY names a class ("-none-": no style,
// "-default-" or none: the built-in class of the field's place); a class is looked up among the
// file's modalities, then the built-in classes; what gives no usable style falls back to the
// default class (the empty name).
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "tm/styles/tm_styles.h"

namespace {

const TmStyle *style_of(const char *class_name, int mode)
{
    const char *name = tm_class_style_name(class_name, mode);
    if (!name || tm_style_name_equal(name, "-none-"))
        return nullptr;
    return tm_style_find(name);
}

} // namespace

const TmStyle *tm_class_style(const char *class_name, int mode)
{
    if (tm_style_name_equal(class_name, "-none-"))
        return nullptr;
    if (const TmStyle *style = style_of(class_name, mode))
        return style;
    return style_of("", mode);
}

std::string tm_field_class(const TmFieldPlace &place)
{
    if (place.modality && *place.modality && !tm_style_name_equal(place.modality, "-default-"))
        return place.modality;
    if (!place.link && place.version_column)
        return "non_updatable";
    if (!place.in_view)
        return "";
    if (!place.view_updatable)
        return "non_updatable";
    if (!place.link && place.key_column)
        return "primary_key";
    return "updatable";
}

const TmStyle *tm_field_style(const TmFieldPlace &place, int mode)
{
    std::string class_name = tm_field_class(place);
    // A field in no table view and without a class of its own keeps its looks.
    if (class_name.empty())
        return nullptr;
    return tm_class_style(class_name.c_str(), mode);
}

TmFieldPlace tm_widget_place(SmWidget *widget)
{
    TmFieldPlace place;
    place.modality = tm_widget_tag(widget, DM_MODALITY, 0);
    place.link = tm_widget_is_link(widget);
    const char *vercol = tm_widget_tag(widget, DM_VERCOL, 0);
    place.version_column = vercol && (vercol[0] == 'y' || vercol[0] == 'Y');
    SmTableView *view = tm_member_view(widget);
    place.in_view = view != nullptr;
    if (view) {
        // The styles take "y" in either case as updatable (unlike the lists a save is made from).
        const char *updatable = tm_view_tag(view, DM_UPDATABLE, 0);
        place.view_updatable = updatable && (updatable[0] == 'y' || updatable[0] == 'Y');
        if (const char *column = tm_widget_tag(widget, DM_COLUMN, 0))
            for (int n = 0; const char *key = tm_view_tag(view, DM_PKEY, n); n++)
                place.key_column = place.key_column || std::string(column) == key;
    }
    return place;
}
