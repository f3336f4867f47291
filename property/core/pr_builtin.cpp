// Registration of the built-in property set (base 0): its name table and its thirty class
// rows in their fixed order (application, screen, group, table view, widget, display text,
// box, synchronised-array group, splitter frame, splitter pane).
#include "property/activex/ax_props.h"
#include "property/core/pr_shared.h"
#include "property/handlers/pr_handlers.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int kRows = 30;
PropClassRow builtin_rows[kRows + 1];
bool installed;

template <std::size_t N> PropClassRow *append(PropClassRow *at, const PropClassRow (&rows)[N])
{
    return std::copy(std::begin(rows), std::end(rows), at);
}

} // namespace

int pr_builtin_install(void)
{
    if (installed)
        return 0;
    PropClassRow *at = builtin_rows;
    at = append(at, pr_app_rows);
    at = append(at, pr_screen_rows);
    at = append(at, pr_group_rows);
    at = append(at, pr_table_view_rows);
    at = append(at, pr_widget_rows);
    at = append(at, pr_label_rows);
    at = append(at, pr_box_rows);
    at = append(at, pr_sync_group_rows);
    at = append(at, pr_split_frame_rows);
    at = append(at, pr_split_pane_rows);
    *at = PropClassRow{0, nullptr, 0, nullptr, nullptr};
    int answer = pr_register_props(PR_CORE, pr_builtin_names(nullptr), builtin_rows);
    if (answer == 0)
        installed = true;
    return answer;
}

void pr_props_reset(void)
{
    pr_registry_reset();
    web_prop_reset();
    pr_app_reset();
    ax_prop_names_reset();
    installed = false;
}
