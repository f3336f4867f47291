// Warnings of a screen built from a source: what builds but will not show as its writer meant.
// A field (any occurrence of it) that reaches past the screen's rows or columns is cut or not
// shown at all; two fields on the same cells take each other's typing. Fields on different tab
// cards of a deck may share cells, as only one card shows at a time; so do the columns of a
// grid, which the grid lays out side by side whatever their cells.
#include "screen/screenfile/screen_source.h"

#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"

#include <set>
#include <tuple>
#include <utility>

namespace {

std::string line_prefix(const std::map<int, int> &field_lines, int field)
{
    auto found = field_lines.find(field);
    return found == field_lines.end() ? std::string() : "line " + std::to_string(found->second) + ": ";
}

const void *card_holding(SmWidget *widget)
{
    auto *member = reinterpret_cast<CardMember *>(ext_find(widget->head.ext, EXT_CARD_MEMBER));
    return member ? member->card : nullptr;
}

bool is_grid_column(SmWidget *widget)
{
    return ext_find(widget->head.ext, EXT_GRID_COLUMN) != nullptr;
}

} // namespace

void screen_source_layout_warnings(SmScreen *screen, const std::map<int, int> &field_lines,
                                   std::vector<std::string> &warnings)
{
    if (!screen)
        return;
    struct Cell {
        int row, col;
        const void *card;
        bool operator<(const Cell &other) const
        {
            return std::tie(row, col, card) < std::tie(other.row, other.col, other.card);
        }
    };
    std::map<Cell, int> taken; // cell -> the field that has it
    std::set<std::pair<int, int>> told;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        SmWidget *widget = element->widget;
        const int field = widget->first->field_no;
        const void *card = card_holding(widget);
        const bool grid_column = is_grid_column(widget);
        bool outside = false;
        for (int n = 0; n < widget->element_count; n++) {
            const SmElement &occurrence = widget->first[n];
            if (occurrence.row >= screen->rows || occurrence.col + widget->length > screen->cols)
                outside = true;
            for (int col = occurrence.col; !grid_column && col < occurrence.col + widget->length; col++) {
                auto [at, added] = taken.emplace(Cell{occurrence.row, col, card}, field);
                if (!added && at->second != field && told.emplace(at->second, field).second)
                    warnings.push_back(line_prefix(field_lines, field) + "field " + std::to_string(field) +
                                       " overlaps field " + std::to_string(at->second));
            }
        }
        if (outside)
            warnings.push_back(line_prefix(field_lines, field) + "field " + std::to_string(field) +
                               " lies outside the screen (" + std::to_string(screen->rows) + " rows, " +
                               std::to_string(screen->cols) + " columns)");
    }
}
