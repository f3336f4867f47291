// The aggregates of one query block, one group at a time: start, add each row,
// finish, release.
//
// Groups may also take their rows interleaved: each aggregate then keeps a state a group and
// works on the one chosen last.
//
// A DISTINCT aggregate remembers every value its group has taken, so a value is skipped
// whatever order the rows come in (equal numbers of different types, such as 2 and 2.0, are
// one value). Running values that are texts or dates live in the aggregate's own state, not in
// the buffers of the row they came from.
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

struct AggregateState {
    QdbHeldValue running;
    std::set<std::string> seen; // DISTINCT: the group's values, as keys
    long taken = 0;             // the group's count while another group is chosen
};

struct AggregateSlots {
    std::vector<AggregateState> groups{1};
    size_t at = 0;
};

std::unordered_map<const QdbAggregate *, AggregateSlots> aggregate_states;

AggregateState &state_of(const QdbAggregate *aggregate)
{
    AggregateSlots &slots = aggregate_states[aggregate];
    return slots.groups[slots.at];
}

// A key equal for values that compare equal: numbers by their double value, dates by their
// six fields, texts by their bytes.
std::string distinct_key(const QdbValue &value)
{
    std::string key;
    switch (value.type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
    case QDB_FLOAT:
    case QDB_DOUBLE: {
        QdbHeldValue number;
        qdb_convert_held(&value, QDB_DOUBLE, &number);
        double d = number.value.real == 0 ? 0.0 : number.value.real; // -0 and 0 are one
        key.assign("n");
        key.append(reinterpret_cast<const char *>(&d), sizeof d);
        break;
    }
    case QDB_DATE: {
        const QdbDate *date = static_cast<const QdbDate *>(value.pointer);
        const int fields[] = {date->year, date->month, date->day, date->hour, date->minute, date->second};
        key.assign("d");
        key.append(reinterpret_cast<const char *>(fields), sizeof fields);
        break;
    }
    default:
        key.assign("t");
        key.append(value.text ? value.text : "");
        break;
    }
    return key;
}

void publish(QdbAggregate *aggregate, AggregateState &state) { aggregate->running = state.running.value; }

void set_integer(AggregateState &state, int32_t number)
{
    QdbValue value{};
    value.type = QDB_INTEGER;
    value.length = 4;
    value.integer = number;
    state.running.hold(&value);
}

// MAX and MIN: the first value, or one beyond the running value after both take their common
// type.
bool beyond(const QdbValue &candidate, const QdbValue &running, int wanted)
{
    int type = qdb_common_type(candidate.type, running.type);
    if (type == QDB_NO_TYPE)
        return false;
    QdbHeldValue a, b;
    if (qdb_convert_held(&candidate, type, &a) != 0 || qdb_convert_held(&running, type, &b) != 0)
        return false;
    return qdb_compare(&a.value, &b.value) == wanted;
}

void add_value(QdbAggregate *aggregate, AggregateState &state, const QdbValue &value)
{
    QdbValue &running = state.running.value;
    bool first = running.type == QDB_UNSET;
    switch (aggregate->code) {
    case QDB_AGG_SUM:
    case QDB_AGG_AVG:
        if (first)
            state.running.hold(&value);
        else {
            QdbHeldValue sum;
            if (qdb_arithmetic(QDB_OP_ADD, &running, &value, &sum) == 0)
                state.running = sum;
        }
        break;
    case QDB_AGG_COUNT:
        set_integer(state, running.integer + 1);
        break;
    case QDB_AGG_MAX:
    case QDB_AGG_MIN:
        if (first || beyond(value, running, aggregate->code == QDB_AGG_MAX ? 1 : -1))
            state.running.hold(&value);
        break;
    default:
        break;
    }
    aggregate->taken++;
}

} // namespace

void qdb_aggregates_start(QdbList<QdbAggregate> *list)
{
    for (QdbAggregate *aggregate = list ? list->first : nullptr; aggregate; aggregate = aggregate->next) {
        AggregateState &state = state_of(aggregate);
        state.seen.clear();
        aggregate->taken = 0;
        if (aggregate->code == QDB_AGG_COUNT || aggregate->code == QDB_AGG_COUNT_STAR)
            set_integer(state, 0);
        else {
            QdbValue unset{};
            unset.type = QDB_UNSET;
            state.running.hold(&unset);
        }
        publish(aggregate, state);
    }
}

void qdb_aggregates_use_group(QdbList<QdbAggregate> *list, size_t group)
{
    for (QdbAggregate *aggregate = list ? list->first : nullptr; aggregate; aggregate = aggregate->next) {
        AggregateSlots &slots = aggregate_states[aggregate];
        if (slots.at == group)
            continue;
        slots.groups[slots.at].taken = aggregate->taken;
        if (group >= slots.groups.size())
            slots.groups.resize(group + 1);
        slots.at = group;
        aggregate->taken = slots.groups[group].taken;
        publish(aggregate, slots.groups[group]);
    }
}

void qdb_aggregates_add_row(QdbList<QdbAggregate> *list)
{
    for (QdbAggregate *aggregate = list ? list->first : nullptr; aggregate; aggregate = aggregate->next) {
        AggregateState &state = state_of(aggregate);
        if (aggregate->code == QDB_AGG_COUNT_STAR) {
            aggregate->taken++;
            continue;
        }
        QdbHeldValue value;
        if (!aggregate->argument || qdb_eval_held(aggregate->argument, &value) != 0)
            continue; // the error word tells the executor
        if (qdb_value_is_null(&value.value))
            continue;
        if (aggregate->distinct && !state.seen.insert(distinct_key(value.value)).second)
            continue;
        add_value(aggregate, state, value.value);
        publish(aggregate, state);
    }
}

void qdb_aggregates_finish(QdbList<QdbAggregate> *list)
{
    for (QdbAggregate *aggregate = list ? list->first : nullptr; aggregate; aggregate = aggregate->next) {
        AggregateState &state = state_of(aggregate);
        QdbValue &running = state.running.value;
        if (aggregate->code == QDB_AGG_COUNT_STAR)
            set_integer(state, static_cast<int32_t>(aggregate->taken));
        else if (aggregate->code == QDB_AGG_AVG && !qdb_value_is_null(&running) && aggregate->taken > 0) {
            // Same-type division: integers truncate.
            if (running.type == QDB_SMALLINT || running.type == QDB_INTEGER)
                running.integer = static_cast<int32_t>(running.integer / aggregate->taken);
            else if (running.type == QDB_FLOAT)
                running.single = static_cast<float>(running.single / aggregate->taken);
            else if (running.type == QDB_DOUBLE)
                running.real = running.real / static_cast<double>(aggregate->taken);
        }
        if (running.type == QDB_UNSET) {
            QdbValue null{};
            null.type = QDB_NULL;
            state.running.hold(&null);
        }
        state.seen.clear();
        publish(aggregate, state);
    }
}

void qdb_aggregates_release(QdbList<QdbAggregate> *list)
{
    for (QdbAggregate *aggregate = list ? list->first : nullptr; aggregate; aggregate = aggregate->next) {
        aggregate_states.erase(aggregate);
        aggregate->running = QdbValue{};
        aggregate->running.type = QDB_UNSET;
    }
}
