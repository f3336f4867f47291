// Finding what the transaction manager works on: the current screen's table views by name, the
// member widgets of a table view, the link widgets (widget type 21) and their tags.
#include "tm/props/tm_props.h"

#include <cstdlib>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/field/field_ref.h"

namespace {

// Looks up screen objects by name, by field number or by walking lists, and reads the tags in
// their extension chains. Table views hang in a linked list on the screen, and their members are
// chained through a membership record in each widget's extension chain. Links have no list of
// their own, so they are found by stepping through the widgets with widget_after and testing the
// type. Lookups that find nothing answer null, 0 or an empty string, so callers can pass a result
// straight on.
constexpr int kLinkWidgetType = 21;

// A null screen stands for the current one; the result is still null when there is no current
// screen, so callers test it again.
SmScreen *or_current(SmScreen *screen) { return screen ? screen : sm_cur_screen; }

// The widgets of a screen in field order, each once.
SmWidget *widget_after(SmScreen *screen, SmWidget *widget)
{
    if (!screen)
        return nullptr;
    // Widgets in the order of their first field numbers: the elements of an array need not
    // have consecutive numbers (a list numbered row by row interleaves its columns).
    int from = widget ? widget->first->field_no + 1 : 1;
    // Field numbers start at 1 and the element table at 0, hence n - 1. Testing for the first
    // element makes an array widget turn up once, at its lowest step, instead of once per element.
    for (int n = from; n <= screen->element_count; n++) {
        SmElement *e = screen->elements[n - 1];
        if (e && e->widget && element_is_first(e))
            return e->widget;
    }
    return nullptr;
}

} // namespace

SmScreen *tm_screen() { return sm_cur_screen; }

std::string tm_view_name(SmTableView *view)
{
    const char *name = view ? obj_name(view) : nullptr;
    return name ? name : "";
}

SmTableView *tm_find_view_object(const char *name, SmScreen *screen)
{
    if (!name || !*name)
        return nullptr;
    // An unnamed view reads as "" and cannot match, since empty names were refused above. With
    // duplicate names the first in the list wins.
    for (SmTableView *view = tm_first_view_object(screen); view; view = view->next)
        if (tm_view_name(view) == name)
            return view;
    return nullptr;
}

const char *tm_view_tag(SmTableView *view, int code, int n)
{
    // Code 43 is not answered from the tags of a table view; tm_view_tag_count leaves it out in
    // the same way.
    if (!view || code == 43)
        return nullptr;
    return tm_tag_get(view->head.ext, code, n);
}

int tm_view_tag_count(SmTableView *view, int code)
{
    return view && code != 43 ? tm_tag_count(view->head.ext, code) : 0;
}

SmTableView *tm_first_view_object(SmScreen *screen)
{
    screen = or_current(screen);
    return screen ? screen_table_views(screen) : nullptr;
}

SmWidget *tm_first_member(SmTableView *view) { return view ? view->first_member : nullptr; }

SmWidget *tm_next_member(SmWidget *widget)
{
    // The link to the next member lives in the widget's extension record, so a widget that belongs
    // to no table view ends the walk.
    auto *member = widget ? reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW))
                          : nullptr;
    return member ? member->next_member : nullptr;
}

SmTableView *tm_member_view(SmWidget *widget)
{
    auto *member = widget ? reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW))
                          : nullptr;
    return member ? member->view : nullptr;
}

bool tm_widget_is_link(SmWidget *widget) { return widget && widget->type == kLinkWidgetType; }

SmWidget *tm_first_link(SmScreen *screen)
{
    screen = or_current(screen);
    for (SmWidget *w = widget_after(screen, nullptr); w; w = widget_after(screen, w))
        if (tm_widget_is_link(w))
            return w;
    return nullptr;
}

SmWidget *tm_next_link(SmWidget *link)
{
    if (!link)
        return nullptr;
    // The walk goes on in the link's own screen, so it stays right when another screen is current.
    SmScreen *screen = link->head.owner;
    for (SmWidget *w = widget_after(screen, link); w; w = widget_after(screen, w))
        if (tm_widget_is_link(w))
            return w;
    return nullptr;
}

SmWidget *tm_find_link(const char *name, SmScreen *screen)
{
    if (!name || !*name)
        return nullptr;
    for (SmWidget *link = tm_first_link(screen); link; link = tm_next_link(link))
        if (tm_link_name(link) == name)
            return link;
    return nullptr;
}

const char *tm_link_tag(SmWidget *link, int code, int n)
{
    return link ? tm_tag_get(link->head.ext, code, n) : nullptr;
}

const char *tm_widget_tag(SmWidget *widget, int code, int n)
{
    return widget ? tm_tag_get(widget->head.ext, code, n) : nullptr;
}

std::string tm_link_name(SmWidget *link)
{
    const char *name = link ? obj_name(link) : nullptr;
    return name ? name : "";
}

std::string tm_widget_name(SmWidget *widget)
{
    if (!widget)
        return "";
    if (const char *name = obj_name(widget); name && *name)
        return name;
    // A widget without a name is called by its first field number, for example "#12";
    // tm_field_number turns that form back into 12.
    return "#" + std::to_string(widget_first_field(widget));
}

int tm_field_number(const char *name)
{
    if (!name || !*name)
        return 0;
    if (name[0] == '#') {
        // The whole rest must be a number from 1 to 99999: "#12" gives 12, while "#", "#0" and
        // "#12a" give 0. The number is not compared with the screen's fields here.
        char *end = nullptr;
        long n = std::strtol(name + 1, &end, 10);
        return end && !*end && n > 0 && n < 100000 ? static_cast<int>(n) : 0;
    }
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    // Among widgets of the same name, the one with the lowest first field number is taken.
    for (SmWidget *w = widget_after(screen, nullptr); w; w = widget_after(screen, w))
        if (const char *own = obj_name(w); own && std::strcmp(own, name) == 0)
            return widget_first_field(w);
    return 0;
}

int tm_field_is_link(int field)
{
    return tm_widget_is_link(sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr);
}

int tm_field_flag_stub(int) { return 0; }
