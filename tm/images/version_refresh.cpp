// Version columns after a save: the generated UPDATE set each changed row's version column to
// its old value plus one and the INSERT wrote the initial value, so the screen is brought to the
// same values before the before-images are rebuilt; otherwise the next save of the row would
// compare an outdated version and find no row.
#include "tm/images/tm_images.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "tm/lists/tm_lists.h"
#include "vnt/sm_field.h"

namespace {

// The number of a value's text after its amount editing is removed, plus the increment,
// written back as the column's class takes it.
void write_number(const TmColumn &c, int occurrence, std::string text, int increment)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    const char *plain = sm_i_strip_amt_ptr(c.widget.c_str(), occurrence, buffer.data());
    if (!plain)
        return;
    if (c.type_class == 8) {
        double value = 0;
        if (std::sscanf(plain, "%lf", &value) == 1)
            sm_i_dtofield(c.widget.c_str(), occurrence, value + increment, nullptr);
    } else {
        int value = 0;
        if (std::sscanf(plain, "%d", &value) == 1)
            sm_i_itofield(c.widget.c_str(), occurrence, value + increment);
    }
}

} // namespace

int tm_refresh_version_columns(TmTableViewRec *rec)
{
    struct Row {
        int occurrence, comparison;
    };
    std::vector<Row> rows;
    for (TmBeforeImage &image : rec->images)
        if (image.status != BI_DELETED)
            rows.push_back({image.occurrence, tm_bi_status(rec, &image, image.occurrence)});
    // Writing the new values is the transaction manager's own: no image is taken of it.
    bool capture = tm_capture_on();
    tm_set_capture(false);
    for (const Row &row : rows) {
        if (row.comparison == BI_UPDATED) {
            for (TmColumn *c = rec->update_list; c; c = c->next) {
                if (!(c->flags & TM_COL_VERSION) || c->widget.empty())
                    continue;
                std::optional<std::string> old = tm_bi_lookup(c->widget, row.occurrence, rec->name);
                std::string text = old ? *old : tm_field_text(c->widget, row.occurrence);
                if (!text.empty())
                    write_number(*c, row.occurrence, text, 1);
            }
        } else if (row.comparison == BI_INSERTED) {
            for (TmColumn *c = rec->insert_list; c; c = c->next)
                if ((c->flags & TM_COL_VERSION) && !c->widget.empty())
                    write_number(*c, row.occurrence, c->value, 0);
        }
    }
    tm_set_capture(capture);
    return 0;
}
