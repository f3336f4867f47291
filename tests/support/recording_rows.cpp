// The recording engine's result sets (see recording_rows.h).
#include "tests/support/recording_rows.h"

#include <cstdlib>
#include <cstring>

#include "dbms/engine/dm_engine_internal.h"

namespace recording {

namespace {

void store_value(DmColumn *c, int row, const ResultColumn &rc, const Value &value)
{
    // The indicator is written even when there is no value buffer: -1 for NULL, 0 for a value.
    if (c->nulls)
        c->nulls[row] = value ? 0 : -1;
    if (!c->values || c->stride <= 0)
        return;
    // Rows lie stride bytes apart: row 3 with stride 8 starts at byte 24. The slot is zeroed
    // first, so a NULL or a shorter value leaves nothing of an earlier fetch behind.
    char *slot = c->values + static_cast<long>(row) * c->stride;
    std::memset(slot, 0, c->stride);
    if (!value)
        return;
    // Only the low five bits choose the storage, so flags above them in the type do not matter.
    switch (rc.type & 0x1f) {
    case 3: {
        int v = std::atoi(value->c_str());
        // At most stride bytes are copied, so a slot narrower than the number is not overrun.
        std::memcpy(slot, &v, sizeof v < static_cast<size_t>(c->stride) ? sizeof v : c->stride);
        break;
    }
    case 8: {
        double v = std::strtod(value->c_str(), nullptr);
        std::memcpy(slot, &v, sizeof v < static_cast<size_t>(c->stride) ? sizeof v : c->stride);
        break;
    }
    case 20: {
        // Bytes may fill the whole slot with no terminator; their count goes to row_lengths when
        // the column has one.
        size_t n = value->size() < static_cast<size_t>(c->stride) ? value->size() : c->stride;
        std::memcpy(slot, value->data(), n);
        if (c->row_lengths)
            c->row_lengths[row] = static_cast<unsigned short>(n);
        break;
    }
    default: {
        // Text keeps one byte for the terminating zero left by the memset: with stride 5, "abcdef"
        // is stored as "abcd".
        size_t n = value->size() < static_cast<size_t>(c->stride) ? value->size() : c->stride - 1;
        std::memcpy(slot, value->data(), n);
        break;
    }
    }
}

} // namespace

ResultSet ResultSet::numbered(const std::string &column, int count, int width)
{
    ResultSet set;
    set.columns.push_back({column, 2, width, width});
    for (int i = 1; i <= count; i++)
        set.rows.push_back({std::to_string(i)});
    return set;
}

Answer ResultSet::fetch_answer()
{
    // The effect holds a pointer to this set, so the set must stay alive and in place while the
    // script is in use. Copies of the answer share its next position.
    ResultSet *set = this;
    Answer fetch;
    fetch.effect = [set](DmEngine *e) {
        DmCursor *cursor = e->cur_cursor;
        int wanted = e->req_index;
        int got = 0;
        // With five rows and two wanted per fetch, row_count comes out as 2, 2, 1 and then 0.
        while (got < wanted && set->next < static_cast<int>(set->rows.size())) {
            int column = 0;
            // Buffers and set columns are matched by order, so the cursor may not have more
            // columns than the set, and each row needs a value for every one.
            for (DmColumn *c = cursor->columns; c; c = c->next, column++)
                store_value(c, got, set->columns[column], set->rows[set->next][column]);
            got++;
            set->next++;
        }
        e->row_count = got;
        // The flag is set by the same fetch that delivers the last row, not by an empty one after
        // it.
        if (set->end_by_flag && set->next >= static_cast<int>(set->rows.size()))
            cursor->flags |= DM_CURSOR_NO_MORE_ROWS;
    };
    return fetch;
}

void ResultSet::install(Engine &engine, bool with_fetch)
{
    // Answers are appended to the engine's script, so one already there for the same request with
    // times -1 keeps precedence over those added here.
    ResultSet *set = this;
    Answer count;
    count.effect = [set](DmEngine *e) { e->req_index = static_cast<int>(set->columns.size()); };
    engine.script(DM_REQ_COLUMN_COUNT, count);

    Answer describe;
    describe.effect = [set](DmEngine *e) {
        // req_index brings the column number, counted from 1, and takes back the length, so it
        // must be read before it is overwritten. A number outside the set is answered with length
        // 0.
        int i = e->req_index;
        if (i < 1 || i > static_cast<int>(set->columns.size())) {
            e->req_length = 0;
            return;
        }
        const ResultColumn &rc = set->columns[i - 1];
        // Names are cut to 31 characters and a terminator.
        std::snprintf(e->req_text, 32, "%s", rc.name.c_str());
        e->req_length = static_cast<int>(std::strlen(e->req_text));
        e->req_index = rc.length;
        e->req_width = rc.width;
        e->req_type = rc.type;
    };
    engine.script(DM_REQ_DESCRIBE, describe);

    if (with_fetch)
        engine.script(DM_REQ_FETCH, fetch_answer());

    if (set->positions) {
        // Rows are numbered from 1; the earliest is always the first.
        Answer get;
        get.effect = [](DmEngine *e) { e->req_position = 1; };
        engine.script(DM_REQ_GET_POSITION, get);
        Answer put;
        put.effect = [set](DmEngine *e) {
            // Positions below 1 count as 1. Position 3 sets next to 2, so the following fetch
            // starts with the third row.
            int row = e->req_position < 1 ? 1 : e->req_position;
            set->next = row - 1;
            e->req_position = row;
        };
        engine.script(DM_REQ_SET_POSITION, put);
    }

    Answer date;
    date.effect = [](DmEngine *e) {
        const char *text = e->req_text;
        int *record = static_cast<int *>(e->req_arg);
        int year = 0, month = 0, day = 0;
        // "2024-03-15" gives day 15, month 2 and year 124, as in struct tm: months from 0, years
        // from 1900. Text that does not parse leaves the record unchanged.
        if (text && std::sscanf(text, "%d-%d-%d", &year, &month, &day) == 3) {
            record[0] = record[1] = record[2] = 0;
            record[3] = day;
            record[4] = month - 1;
            record[5] = year - 1900;
        }
    };
    engine.script(DM_REQ_VALUE_TO_DATE, date);

    Answer amount;
    amount.effect = [](DmEngine *e) {
        const char *value = static_cast<const char *>(e->req_arg);
        char *text = static_cast<char *>(std::malloc(std::strlen(value) + 1));
        std::strcpy(text, value);
        e->req_text = text;
        e->req_length = 1; // the caller frees it
    };
    engine.script(DM_REQ_AMOUNT_TEXT, amount);
}

} // namespace recording
