// CREATE TABLE: column definitions with their constraints folded into table constraints, the
// table constraints, and the checks of the keys once the whole definition is read (a key may
// name a column defined after it).
#include "qdb/qdb_error.h"
#include "qdb/sql/sql_parser.h"

namespace {

// Reads a table definition in two stages. sql_create_table first collects columns and constraints,
// moving the constraints of each column into the table's one list, and then copies the columns
// into an array sized by their count. Only after that does check_constraints look names up in the
// array, so a key may come before its columns. Refusals with a meaning of their own go through
// refuse, which sets context and error code; a plain syntax failure just answers null or false.
bool refuse(int code, const char *context)
{
    qdb_set_context(context);
    qdb_set_error(code);
    return false;
}

// Reads one or more names in brackets. It serves key lists and referenced lists alike and checks
// neither for duplicates nor for unknown names; check_key and check_self_reference do that later.
QdbList<QdbName> *column_list(SqlParser *p)
{
    QdbList<QdbName> *names = qdb_make<QdbList<QdbName>>(p->statement);
    if (!names || !sql_expect(p, '('))
        return nullptr;
    do {
        const char *name = sql_identifier(p);
        if (!name || !qdb_list_append(names, qdb_make_name(p->statement, name)))
            return nullptr;
    } while (sql_accept(p, ','));
    return sql_expect(p, ')') ? names : nullptr;
}

// "references" table "(" columns ")": the foreign-key details with the referenced columns.
QdbForeignKey *references(SqlParser *p)
{
    if (!sql_expect(p, QDB_KW_REFERENCES))
        return nullptr;
    const char *table = sql_identifier(p);
    if (!table || sql_kind(p) != '(') // without a column list: refused
        return nullptr;
    // The record starts with the table name only. The referenced columns are filled in below, and
    // the key columns by the caller or when a column's constraint is folded.
    QdbForeignKey *foreign = qdb_make_foreign_key(p->statement, table);
    QdbList<QdbName> *referenced = foreign ? column_list(p) : nullptr;
    if (!referenced)
        return nullptr;
    foreign->referenced = *referenced;
    return foreign;
}

bool data_type(SqlParser *p, int *type, int *length)
{
    switch (sql_kind(p)) {
    case QDB_KW_CHAR:
        p->pos++;
        if (!sql_expect(p, '(') || sql_kind(p) != QDB_TK_INTEGER)
            return false;
        *type = QDB_CHAR;
        *length = sql_token(p)->integer;
        p->pos++;
        // A text column holds at least one character; a count that wrapped is no length.
        return *length > 0 && sql_expect(p, ')');
    // Types other than CHAR have a fixed length and take no brackets; the shared step after the
    // switch consumes their single word. CHAR returns from its own case because it has consumed
    // its tokens already.
    case QDB_KW_FLOAT: *type = QDB_FLOAT; *length = QDB_MEM_FLOAT; break;
    case QDB_KW_DOUBLE: *type = QDB_DOUBLE; *length = QDB_MEM_DOUBLE; break;
    case QDB_KW_INT:
    case QDB_KW_LONG: *type = QDB_INTEGER; *length = QDB_MEM_INTEGER; break;
    case QDB_KW_DATETIME: *type = QDB_DATE; *length = QDB_MEM_DATE; break;
    default: return false;
    }
    p->pos++;
    return true;
}

// Keys stay null for a constraint written on a column, whose key is that column itself, and for a
// foreign key, which keeps its keys in its own record.
bool add_constraint(SqlParser *p, QdbList<QdbConstraint> *list, int kind, QdbList<QdbName> *keys = nullptr,
                    QdbForeignKey *foreign = nullptr)
{
    return qdb_list_append(list, qdb_make_constraint(p->statement, kind, keys, foreign)) != nullptr;
}

QdbParsedColumn *column_definition(SqlParser *p)
{
    const char *name = sql_identifier(p);
    int type = 0, length = 0;
    if (!name || !data_type(p, &type, &length))
        return nullptr;
    QdbParsedColumn *column = qdb_make_column_def(p->statement, name, type, length);
    if (!column)
        return nullptr;
    QdbList<QdbConstraint> *constraints = &column->constraints;
    for (;;) {
        int kind = sql_kind(p);
        if (kind == QDB_KW_NOT) {
            p->pos++;
            if (!sql_expect(p, QDB_KW_NULL) || !add_constraint(p, constraints, QDB_CONSTRAINT_NOT_NULL))
                return nullptr;
            // UNIQUE and PRIMARY KEY are read on a column only straight after NOT NULL. "id int
            // not null primary key" adds two constraints, while in "id int unique" the loop ends
            // at UNIQUE and the caller refuses it for want of "," or ")".
            if (sql_accept(p, QDB_KW_UNIQUE)) {
                if (!add_constraint(p, constraints, QDB_CONSTRAINT_UNIQUE))
                    return nullptr;
            } else if (sql_accept(p, QDB_KW_PRIMARY)) {
                if (!sql_expect(p, QDB_KW_KEY) || !add_constraint(p, constraints, QDB_CONSTRAINT_PRIMARY))
                    return nullptr;
            }
        } else if (kind == QDB_KW_REFERENCES) {
            QdbForeignKey *foreign = references(p);
            if (!foreign || !add_constraint(p, constraints, QDB_CONSTRAINT_FOREIGN, nullptr, foreign))
                return nullptr;
        } else {
            // CHECK on a column is read by no statement: refused like any other word here.
            return column;
        }
    }
}

bool table_constraint(SqlParser *p, QdbList<QdbConstraint> *constraints)
{
    switch (sql_kind(p)) {
    case QDB_KW_UNIQUE: {
        p->pos++;
        QdbList<QdbName> *keys = column_list(p);
        return keys && add_constraint(p, constraints, QDB_CONSTRAINT_UNIQUE, keys);
    }
    case QDB_KW_PRIMARY: {
        p->pos++;
        QdbList<QdbName> *keys = sql_expect(p, QDB_KW_KEY) ? column_list(p) : nullptr;
        return keys && add_constraint(p, constraints, QDB_CONSTRAINT_PRIMARY, keys);
    }
    case QDB_KW_CHECK: {
        p->pos++;
        // The condition is read in full before the refusal, so a malformed CHECK fails as a syntax
        // error and only a well-formed one is reported as unsupported.
        if (!sql_expect(p, '(') || !sql_search_condition(p) || !sql_expect(p, ')'))
            return false;
        return refuse(QDB_EUNSUPPORTED, "check");
    }
    case QDB_KW_FOREIGN: {
        p->pos++;
        QdbList<QdbName> *keys = sql_expect(p, QDB_KW_KEY) ? column_list(p) : nullptr;
        QdbForeignKey *foreign = keys ? references(p) : nullptr;
        if (!foreign)
            return false;
        // Columns are paired by position, so both lists need the same length: "foreign key (a, b)
        // references t (x)" is refused with the referenced table as context.
        if (keys->count != foreign->referenced.count)
            return refuse(QDB_ECOLCOUNT, foreign->table);
        foreign->keys = *keys;
        return add_constraint(p, constraints, QDB_CONSTRAINT_FOREIGN, nullptr, foreign);
    }
    default:
        return false;
    }
}

// Names match without regard to case, and the answer points into the table's own array, so two
// lookups of one column give the same pointer.
const QdbColumn *find_column(const QdbColumns *columns, const char *name)
{
    for (int i = 0; i < columns->count; i++)
        if (qdb_compare_nocase(columns->columns[i].name, name) == 0)
            return &columns->columns[i];
    return nullptr;
}

// Every key column exists and is named once; key columns of PRIMARY KEY and UNIQUE are NOT
// NULL.
bool check_key(const QdbColumns *columns, const QdbList<QdbName> *keys, bool needs_not_null)
{
    for (QdbName *key = keys->first; key; key = key->next) {
        const QdbColumn *column = find_column(columns, key->name);
        if (!column)
            return refuse(QDB_EUNKNOWN, key->name);
        // Compares each key with the later ones only, which covers every pair once. For "unique
        // (a, b, A)" the first "a" meets "A" and the key is refused.
        for (QdbName *other = key->next; other; other = other->next)
            if (qdb_compare_nocase(other->name, key->name) == 0)
                return refuse(QDB_EDUPNAME, key->name);
        // A key does not make its columns NOT NULL by itself; each must have been declared so.
        // Foreign keys pass false and may hold nulls.
        if (needs_not_null && !column->not_null)
            return refuse(QDB_EKEYNULL, key->name);
    }
    return true;
}

// Order does not matter: (a, b) and (b, a) are the same set. With repeated names the count test
// would prove nothing, (a, a) and (a, b) having equal counts.
bool same_key_set(const QdbList<QdbName> *a, const QdbList<QdbName> *b)
{
    // Both hold distinct names (checked before), so equal counts and inclusion make equal sets.
    if (a->count != b->count)
        return false;
    for (QdbName *x = a->first; x; x = x->next) {
        bool found = false;
        for (QdbName *y = b->first; y && !found; y = y->next)
            found = qdb_compare_nocase(x->name, y->name) == 0;
        if (!found)
            return false;
    }
    return true;
}

// Covers only a foreign key to the table being defined, whose columns are at hand; a reference to
// another table passes unchecked here.
bool check_self_reference(const QdbCreateTableStmt *table, const QdbForeignKey *foreign)
{
    if (qdb_compare_nocase(foreign->table, table->table) != 0)
        return true;
    QdbName *key = foreign->keys.first;
    for (QdbName *ref = foreign->referenced.first; ref && key; ref = ref->next, key = key->next) {
        const QdbColumn *referenced = find_column(&table->columns, ref->name);
        if (!referenced)
            return refuse(QDB_EUNKNOWN, ref->name);
        const QdbColumn *column = find_column(&table->columns, key->name);
        // column is used without a null test because check_key has already found every key column.
        // That call must stay ahead of this one in check_constraints.
        if (column->type != referenced->type || column->length != referenced->length)
            return refuse(QDB_ETYPE, ref->name);
        // A pointer comparison is enough, both coming from the same array. It refuses a column
        // that refers to itself, as in "foreign key (a) references t (a)", but lets (a, b) refer
        // to (b, a).
        if (column == referenced)
            return refuse(QDB_EDUPNAME, ref->name);
    }
    return true;
}

bool check_constraints(const QdbCreateTableStmt *table)
{
    int primary_keys = 0;
    for (QdbConstraint *c = table->constraints.first; c; c = c->next) {
        // The counter moves for primary keys only, thanks to the order of the two tests, so the
        // second one found is refused.
        if (c->kind == QDB_CONSTRAINT_PRIMARY && ++primary_keys > 1)
            return refuse(QDB_ETWOPRIMARY, table->table);
        if (c->kind == QDB_CONSTRAINT_PRIMARY || c->kind == QDB_CONSTRAINT_UNIQUE) {
            if (!check_key(&table->columns, c->keys, true))
                return false;
        } else if (c->kind == QDB_CONSTRAINT_FOREIGN) {
            if (!check_key(&table->columns, &c->foreign->keys, false) || !check_self_reference(table, c->foreign))
                return false;
        }
    }
    // A second pass, because same_key_set relies on every key list having been found free of
    // duplicates. Skipping other kinds also keeps it away from constraints whose keys are null.
    for (QdbConstraint *c = table->constraints.first; c; c = c->next) {
        if (c->kind != QDB_CONSTRAINT_PRIMARY && c->kind != QDB_CONSTRAINT_UNIQUE)
            continue;
        // Starting after c compares each pair once. A PRIMARY KEY and a UNIQUE over the same
        // columns clash just as two UNIQUE constraints do.
        for (QdbConstraint *d = c->next; d; d = d->next)
            if ((d->kind == QDB_CONSTRAINT_PRIMARY || d->kind == QDB_CONSTRAINT_UNIQUE) && same_key_set(c->keys, d->keys))
                return refuse(QDB_EDUPKEY, table->table);
    }
    return true;
}

} // namespace

int *sql_create_table(SqlParser *p)
{
    QdbStatement *st = p->statement;
    QdbCreateTableStmt *table = qdb_make<QdbCreateTableStmt>(st);
    const char *name = table ? sql_identifier(p) : nullptr;
    if (!name || !sql_expect(p, '('))
        return nullptr;
    table->kind = QDB_STMT_CREATE_TABLE;
    qdb_copy_name(table->table, name);

    QdbList<QdbParsedColumn> columns{};
    do {
        int kind = sql_kind(p);
        if (kind == QDB_KW_UNIQUE || kind == QDB_KW_PRIMARY || kind == QDB_KW_CHECK || kind == QDB_KW_FOREIGN) {
            if (!table_constraint(p, &table->constraints))
                return nullptr;
            // In a do-while this jumps to the loop condition, so the comma after a constraint is
            // still consumed there.
            continue;
        }
        QdbParsedColumn *column = column_definition(p);
        // Folding comes before the column joins the list and before its not_null is copied below.
        // It also puts the column's keys into the table's constraints, where check_constraints
        // expects them.
        if (!column || !qdb_fold_column_constraints(st, column, &table->constraints)
            || !qdb_list_append(&columns, column))
            return nullptr;
    } while (sql_accept(p, ','));
    if (!sql_expect(p, ')'))
        return nullptr;

    if (!qdb_columns_make(&table->columns, columns.count))
        return nullptr;
    int i = 0;
    for (QdbParsedColumn *column = columns.first; column; column = column->next, i++) {
        QdbColumn *entry = &table->columns.columns[i];
        qdb_copy_name(entry->name, column->name);
        entry->type = column->type;
        entry->length = column->length;
        entry->not_null = static_cast<short>(column->not_null);
    }
    // Runs last, since it looks columns up by the names, types and NOT NULL marks just copied.
    return check_constraints(table) ? &table->kind : nullptr;
}
