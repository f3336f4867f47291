// Expression evaluation of the built-in engine: truth values and three-valued logic, the
// common type of two operands, comparison and LIKE, arithmetic, the value conversions between
// the engine's types, scalar and condition evaluation over a statement's parse tree, and the
// aggregates of one group.
//
// Values handed out here may point into literals, column buffers or the shared conversion
// buffers; whatever has to survive a later conversion or evaluation is held in a
// QdbHeldValue, which owns a copy of its text or date.
#pragma once

#include <string>

#include "qdb/qdb_types.h"
#include "qdb/sql/sql_records.h"

// Truth values.
enum QdbTruth : int { QDB_FALSE = 0, QDB_TRUE = 1, QDB_UNKNOWN = -2 };
// The type code of a value with no valid type ("none" of the promotion table).
#define QDB_NO_TYPE (-1)

int qdb_truth_and(int a, int b);
int qdb_truth_or(int a, int b);
int qdb_truth_not(int a);

// Null: types 107, 108 and -1.
bool qdb_value_is_null(const QdbValue *value);
// The common type of two type codes; a null code is ignored; -1 where there is none.
int qdb_common_type(int a, int b);
// The in-memory length of a type (4, 8 or 36; 0 for text and nulls).
int qdb_memory_length(int type);

// -1, 0, 1, or -2 when unknown (a null operand; different types: error 16).
int qdb_compare(const QdbValue *a, const QdbValue *b);
// 1 or 0; value and pattern must be text (error 16 and 0 otherwise); the first character of
// the escape text is the escape character, an empty or missing escape means none.
int qdb_like(const QdbValue *value, const QdbValue *pattern, const QdbValue *escape);

// A value that owns its text or date, so it outlives the buffers it was converted in.
struct QdbHeldValue {
    QdbValue value{};
    std::string text;
    QdbDate date{};
    QdbHeldValue() { value.type = QDB_NULL; }
    QdbHeldValue(const QdbHeldValue &other) { hold(&other.value); }
    QdbHeldValue &operator=(const QdbHeldValue &other)
    {
        if (this != &other)
            hold(&other.value);
        return *this;
    }
    void hold(const QdbValue *source);
};

// Conversion of a value into another type. Into `out` without a buffer of its own: a date or a
// text made here lands in the shared conversion buffers (valid until the buffer comes round
// again). Answers 0, or -1 with error 25 (a text that is no date); a text that is no number
// gives 0 with warning 16. Converting a null gives null.
int qdb_convert_value(const QdbValue *source, int target_type, QdbValue *out);
// The same, held: the result owns its text or date.
int qdb_convert_held(const QdbValue *source, int target_type, QdbHeldValue *out);
// Into a buffer of the caller (numbers as their bytes, a date record, a text cut to length
// characters and terminated); 0 or -1 as above.
int qdb_convert_into(const QdbValue *source, int target_type, void *buffer, int length);

// Arithmetic of one operator over operands of any type (null, date and text results as the
// operator table says). `out` holds its result.
int qdb_arithmetic(int op, const QdbValue *a, const QdbValue *b, QdbHeldValue *out);

// Subqueries are run by the executor through this slot: start answers 0 or an error code,
// fetch answers 0 with the row's first column in `first`, 6 at the end, or another error.
struct QdbSubqueryRunner {
    int (*start)(QdbQuerySpec *query);
    int (*fetch)(QdbQuerySpec *query, QdbValue *first);
};
void qdb_set_subquery_runner(const QdbSubqueryRunner *runner);
const QdbSubqueryRunner *qdb_subquery_runner(void);
// While a group is being completed, grouping columns answer their saved group copy.
void qdb_set_grouping_active(int active);

// Scalar evaluation: answers the error word. With describe_only only the type and length are
// filled; name_out (QDB_NAME_SIZE bytes), when given, receives the name of a referenced column.
int qdb_eval_value(const QdbExpr *node, QdbValue *out, int describe_only, char *name_out);
// The same into a held value.
int qdb_eval_held(const QdbExpr *node, QdbHeldValue *out);
// 1, 0 or -2; a null node is true.
int qdb_eval_condition(const QdbExpr *node, int no_subqueries);

// Aggregates of one query block, one group at a time.
void qdb_aggregates_start(QdbList<QdbAggregate> *list);
// Several groups at once: makes group `group`'s states (numbered from 0) the ones the calls
// here work on; a group not used before must then be started. Without it, group 0.
void qdb_aggregates_use_group(QdbList<QdbAggregate> *list, size_t group);
void qdb_aggregates_add_row(QdbList<QdbAggregate> *list);
void qdb_aggregates_finish(QdbList<QdbAggregate> *list);
// Gives back what the aggregates hold (values of the last group, DISTINCT's seen values).
void qdb_aggregates_release(QdbList<QdbAggregate> *list);

// The operator table: what an operator node computes. Unknown codes, and a node whose operand
// count differs from the operator's, give internal error 41 and QDB_KIND_BAD.
enum QdbOperatorKind : int {
    QDB_KIND_BAD,
    QDB_KIND_LOGIC,      // OR, AND, NOT
    QDB_KIND_COMPARISON, // the six comparisons
    QDB_KIND_BETWEEN,
    QDB_KIND_LIKE,
    QDB_KIND_IS_NULL,
    QDB_KIND_ARITHMETIC,
    QDB_KIND_EXISTS,
};
QdbOperatorKind qdb_operator_kind(const QdbOperator *node);
// The truth of a comparison result (-1, 0, 1 or -2) under a comparison operator.
int qdb_comparison_truth(int op, int comparison);
// Releases what evaluation keeps for its nodes (scalar subquery results).
void qdb_eval_release(void);

// Stores a value into a caller's fetch target: the buffer zeroed first (length bytes, and the
// terminator's byte for a text); NULL sets the indicator to -1 and leaves the buffer zeroed;
// any other value sets it to 0 and is converted into the target's type, numbers and dates as
// their bytes, texts cut to the length and terminated. A target without a buffer or with
// length 0 receives only its indicator. Answers 0, or -1 with the conversion's error.
int qdb_store_fetch_target(const QdbValue *value, QdbColumnEntry *target);
