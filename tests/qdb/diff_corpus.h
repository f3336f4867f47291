// The differential corpus of the built-in engine: one schema description (each engine writes
// its own DDL from it), the seeded rows, the hand-written statements and the seeded generator
// over the subset every engine compared understands. Ordered statements carry the form other
// engines need: every result column after the ORDER BY items, as the built-in engine sorts.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace diff_corpus {

// Supplies SQL text, and only text, for comparing engines: CREATE TABLE and INSERT statements,
// fixed queries, and random ones. The tables vector is the common root, and column kinds read from
// it decide which literals and operands may stand together. Generator draws from one random state,
// so adding, dropping or moving a draw changes what later calls produce for the same seed. Its
// change and statement methods fill the from list first, because the column references they and
// the condition builders draw are picked from it. Ordered queries come as a pair, one with the
// plain ORDER BY and one extended to all result columns.
struct Column {
    const char *name;
    char kind; // 'i' integer, 'r' real, 't' text
};
struct Table {
    // Column order counts: the INSERT statements name no columns, so values go in by position, and
    // the EXISTS predicate reads columns[1].
    const char *name;
    std::vector<Column> columns;
};
// Each table starts with an integer k, which joins, subqueries and the fallback in column use
// without looking it up. Each also needs a second column. The generator's pick(3) calls repeat the
// number of tables, so a fourth table would not be drawn until they change too.
const std::vector<Table> tables = {
    {"a", {{"k", 'i'}, {"n", 'i'}, {"s", 't'}, {"d", 'r'}}},
    {"b", {{"k", 'i'}, {"m", 'i'}, {"t", 't'}}},
    {"c", {{"k", 'i'}, {"s", 't'}, {"d", 'r'}}},
};
// Near misses on purpose of comparison: ab and Ab differ only in case, and ab is a prefix of abc.
// The length 6 is repeated where an entry is drawn.
const char *const texts[] = {"ab", "abc", "b", "ba", "c", "Ab"};
// 2 and 2.0 are one number in two spellings, so equality and DISTINCT meet equal values written
// differently. The length 5 is repeated where an entry is drawn.
const char *const reals[] = {"0.5", "1.25", "2", "-3.5", "2.0"};

// CREATE TABLE in an engine's words for the three kinds.
inline std::string create_table(const Table &t, const char *integer, const char *real, const char *text)
{
    std::string q = std::string("CREATE TABLE ") + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        // A kind other than 'i' and 'r' gets the text type. With INTEGER, REAL and TEXT passed in,
        // table b becomes CREATE TABLE b (k INTEGER, m INTEGER, t TEXT).
        q += std::string(i ? ", " : "") + c.name + " " + (c.kind == 'i' ? integer : c.kind == 'r' ? real : text);
    }
    return q + ")";
}

// The INSERT statements of every table's seeded rows, NULLs among them.
inline std::vector<std::string> inserts()
{
    std::vector<std::string> out;
    // The constant seed gives every call the same rows, so each engine can be loaded alike. Plain
    // remainders are used because the standard distributions may give different numbers in
    // different libraries.
    std::mt19937 random(1234);
    for (const Table &t : tables) {
        // Three tables of 14 rows make 42 statements.
        for (int r = 0; r < 14; ++r) {
            std::string values;
            for (size_t i = 0; i < t.columns.size(); ++i) {
                std::string v;
                // About one value in five is NULL, in k as well, so joins, NOT IN and aggregates
                // all meet nulls.
                if (random() % 5 == 0)
                    v = "NULL";
                else if (t.columns[i].kind == 'i')
                    v = std::to_string(static_cast<int>(random() % 6));
                else if (t.columns[i].kind == 'r')
                    v = reals[random() % 5];
                else
                    v = std::string("'") + texts[random() % 6] + "'";
                values += (i ? ", " : "") + v;
            }
            out.push_back(std::string("INSERT INTO ") + t.name + " VALUES (" + values + ")");
        }
    }
    return out;
}

// ORDER BY items followed by every other result column, as the engine sorts.
inline std::string full_order(const std::string &order, int columns, const std::vector<int> &keyed)
{
    // Order "2 DESC" with three columns and keyed {2} becomes "2 DESC, 1, 3". The caller must list
    // in keyed every position that order already sorts by, or it is appended a second time.
    std::string out = order;
    for (int c = 1; c <= columns; ++c)
        if (std::find(keyed.begin(), keyed.end(), c) == keyed.end())
            out += ", " + std::to_string(c);
    return out;
}

// The hand-written statements, compared as multisets.
inline const std::vector<const char *> &statements()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The NOT IN subquery filters out nulls because a single null in its result would keep
    // the condition from ever being true. The last query matches no seeded row, as k is at most 5,
    // and so aggregates over empty input, which still yields one row.
    static const std::vector<const char *> list = {
        "SELECT * FROM a",
        "SELECT t1.k, t2.m FROM a t1, b t2 WHERE t1.k = t2.k",
        "SELECT t1.k, t2.m, t3.s FROM a t1, b t2, c t3 WHERE t1.k = t2.k AND t2.m = t3.k AND t1.d > 0",
        "SELECT t1.s FROM a t1, c t2 WHERE t1.s = t2.s AND t1.n IS NOT NULL",
        "SELECT k, COUNT(*), COUNT(n), SUM(n), MIN(s), MAX(d) FROM a GROUP BY k",
        "SELECT COUNT(DISTINCT s), SUM(n) FROM a",
        "SELECT SUM(DISTINCT n), COUNT(d) FROM a",
        "SELECT COUNT(DISTINCT d) FROM a",
        "SELECT k, COUNT(DISTINCT n) FROM a GROUP BY k HAVING COUNT(*) > 1",
        "SELECT DISTINCT s FROM a",
        "SELECT DISTINCT k, s FROM c",
        "SELECT s FROM a WHERE s LIKE 'a%'",
        "SELECT s FROM a WHERE s LIKE '_b' OR s LIKE '%c'",
        "SELECT n FROM a WHERE n BETWEEN 1 AND 3",
        "SELECT n FROM a WHERE n NOT BETWEEN 1 AND 3",
        "SELECT n FROM a WHERE n IN (1, 3, 5)",
        "SELECT n FROM a WHERE n NOT IN (1, 3)",
        "SELECT k FROM a WHERE k IN (SELECT m FROM b)",
        "SELECT k FROM a WHERE k NOT IN (SELECT m FROM b WHERE m IS NOT NULL)",
        "SELECT t1.k FROM a t1 WHERE EXISTS (SELECT * FROM b u WHERE u.k = t1.n)",
        "SELECT t1.k FROM a t1 WHERE NOT EXISTS (SELECT * FROM c u WHERE u.s = t1.s)",
        "SELECT t1.n FROM a t1 WHERE t1.n > (SELECT MIN(u.m) FROM b u WHERE u.k = t1.k)",
        "SELECT n + 1, n * 2, n - k, -n FROM a",
        "SELECT d * 2, d + n FROM a",
        "SELECT k FROM a WHERE NOT (n = 1 OR d < 1)",
        "SELECT k FROM a WHERE n IS NULL AND d IS NOT NULL",
        "SELECT SUM(d), MIN(d), MAX(n), COUNT(*) FROM a WHERE k > 100",
    };
    return list;
}

// Hand-written ordered statements: the engine's text and the text with the trailing keys.
struct Ordered {
    const char *sql;
    // Naming every result column leaves only identical rows tied, so their order no longer depends
    // on the engine.
    const char *full;
};
inline const std::vector<Ordered> &ordered_statements()
{
    // In the second entry the names s and k turn into positions 1 and 2. Nothing is appended
    // there, since both result columns are already sorted.
    static const std::vector<Ordered> list = {
        {"SELECT k, n, s FROM a ORDER BY 2 DESC", "SELECT k, n, s FROM a ORDER BY 2 DESC, 1, 3"},
        {"SELECT s, k FROM a ORDER BY s, k DESC", "SELECT s, k FROM a ORDER BY 1, 2 DESC"},
        {"SELECT DISTINCT n FROM a ORDER BY n DESC", "SELECT DISTINCT n FROM a ORDER BY 1 DESC"},
        {"SELECT k, COUNT(*) FROM b GROUP BY k ORDER BY 2, 1", "SELECT k, COUNT(*) FROM b GROUP BY k ORDER BY 2, 1"},
    };
    return list;
}

// A seeded generator over the shared subset.
struct Generator {
    std::mt19937 random;
    explicit Generator(unsigned seed) : random(seed) {}
    // Gives 0 to n - 1. n must be above zero, as the remainder would otherwise divide by zero.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    // chance(30) holds for the draws 0 to 29 out of 0 to 99.
    bool chance(int percent) { return pick(100) < percent; }

    // The kind travels with the text so that the caller can choose an operand or literal to match.
    struct Ref {
        std::string text;
        char kind;
    };
    // Alias and table of each source in the current statement. It must not be empty when column
    // runs, which draws an index below its size and falls back on its first entry.
    std::vector<std::pair<std::string, const Table *>> from;

    // Kind 0 accepts any column and 'n' accepts integers and reals; otherwise the kind must match
    // exactly.
    Ref column(char kind = 0)
    {
        for (int tries = 0; tries < 50; ++tries) {
            const auto &[alias, table] = from[static_cast<size_t>(pick(static_cast<int>(from.size())))];
            const Column &c = table->columns[static_cast<size_t>(pick(static_cast<int>(table->columns.size())))];
            if (!kind || c.kind == kind || (kind == 'n' && c.kind != 't'))
                return {alias + "." + c.name, c.kind};
        }
        // Reached only after 50 misses. Every table has k, so the name is valid, but the kind
        // returned is 'i' even if another was asked for.
        const auto &[alias, table] = from.front();
        return {alias + ".k", 'i'};
    }
    std::string literal(char kind)
    {
        // Gives -1 to 5. Seeded integers run from 0 to 5, so -1 lies below all of them.
        if (kind == 'i')
            return std::to_string(pick(7) - 1);
        if (kind == 'r')
            return reals[pick(5)];
        // Every other kind ends up here, 'n' included, so callers turn 'n' into 'i' or 'r' with
        // number_kind first.
        return std::string("'") + texts[pick(6)] + "'";
    }
    // A number literal of either kind: a whole-number column meets fractions, a real one whole numbers.
    char number_kind() { return chance(50) ? 'i' : 'r'; }
    std::string comparison() { return std::vector<std::string>{"=", "<>", "<", ">", "<=", ">="}[static_cast<size_t>(pick(6))]; }

    std::string subquery_table(const char **alias_out)
    {
        *alias_out = "u";
        return std::string(tables[static_cast<size_t>(pick(3))].name) + " u";
    }

    // A subquery's table: any, except the table an UPDATE or DELETE changes (refused there).
    const Table *changing = nullptr;
    const Table &subquery_source()
    {
        const Table *t = &tables[static_cast<size_t>(pick(3))];
        // While changing is null nothing matches and the first draw stands. Otherwise two of the
        // three tables remain, so the loop soon ends.
        while (t == changing)
            t = &tables[static_cast<size_t>(pick(3))];
        return *t;
    }

    std::string predicate(int depth)
    {
        // Cases 8 and 9 hold the subqueries and are out of reach at depth 0. A subquery therefore
        // appears only inside an AND, OR or NOT built by condition.
        switch (pick(depth > 0 ? 10 : 8)) {
        case 0: {
            Ref a = column();
            // Text asks for a text partner and a number for a column of either number kind, so
            // integers also meet reals.
            Ref b = column(a.kind == 't' ? 't' : 'n');
            return a.text + " " + comparison() + " " + b.text;
        }
        case 1: {
            Ref a = column();
            return a.text + " " + comparison() + " " + literal(a.kind == 't' ? 't' : number_kind());
        }
        case 2: {
            Ref a = column('n');
            // The upper bound is low plus 0 to 2, so the range is never reversed. With low 3 it
            // can be the single value 3, and at most 3 to 5.
            int low = pick(4);
            return a.text + (chance(30) ? " NOT" : "") + " BETWEEN " + std::to_string(low) + " AND " + std::to_string(low + pick(3));
        }
        case 3: {
            Ref a = column('i');
            return a.text + (chance(30) ? " NOT" : "") + " IN (" + literal('i') + ", " + literal('i') + ", " + literal('i') + ")";
        }
        case 4: {
            Ref a = column('t');
            // '%' matches every text but not NULL. 'A%' beside 'a%' shows whether LIKE heeds case,
            // as the rows can hold both ab and Ab.
            const char *patterns[] = {"'a%'", "'%b'", "'_b%'", "'%'", "'A%'"};
            return a.text + (chance(30) ? " NOT" : "") + " LIKE " + patterns[pick(5)];
        }
        case 5: return column().text + (chance(50) ? " IS NULL" : " IS NOT NULL");
        case 6:
        case 7: {
            // The literal has the column's own kind here, while case 1 may pair an integer column
            // with a fraction.
            Ref a = column();
            return a.text + " " + comparison() + " " + literal(a.kind);
        }
        case 8: {
            const Table &t = subquery_source();
            Ref outer = column('i');
            // The alias u never clashes with the outer names, which are t1 to t3 or a table's own
            // name, so outer.text still refers to the outer row.
            std::string sub = std::string("SELECT * FROM ") + t.name + " u WHERE u.k = " + outer.text;
            if (chance(50))
                sub += std::string(" AND u.") + t.columns[1].name + " IS NOT NULL";
            return std::string(chance(30) ? "NOT " : "") + "EXISTS (" + sub + ")";
        }
        default: {
            const Table &t = subquery_source();
            Ref outer = column('i');
            if (chance(50))
                return outer.text + " IN (SELECT u.k FROM " + t.name + " u WHERE u.k IS NOT NULL AND u.k " +
                       comparison() + " " + literal('i') + ")";
            // MAX makes the subquery return exactly one row, as a comparison requires. If no u.k
            // differs from the outer value, or that value is NULL, MAX is NULL and the comparison
            // is not true.
            return outer.text + " " + comparison() + " (SELECT MAX(u.k) FROM " + t.name + " u WHERE u.k <> " +
                   outer.text + ")";
        }
        }
    }
    std::string condition(int depth)
    {
        // Depth 2 ends the recursion, so a condition holds at most four predicates: two branches
        // at depth 1, each with two at depth 2.
        if (depth >= 2 || chance(45))
            return predicate(depth);
        switch (pick(3)) {
        case 0: return "(" + condition(depth + 1) + " AND " + condition(depth + 1) + ")";
        case 1: return "(" + condition(depth + 1) + " OR " + condition(depth + 1) + ")";
        default: return "NOT (" + condition(depth + 1) + ")";
        }
    }

    // An UPDATE or DELETE of one table for both (columns named by the table's own name), and
    // the table it changes. A SET value keeps its column's kind, so no conversion differs.
    void change(std::string &sql, const Table *&changed)
    {
        const Table &t = tables[static_cast<size_t>(pick(3))];
        // Must be set before the WHERE is drawn, because subquery_source reads it to avoid this
        // table.
        changed = changing = &t;
        from.assign(1, {t.name, &t});
        if (chance(35)) {
            sql = std::string("DELETE FROM ") + t.name;
        } else {
            sql = std::string("UPDATE ") + t.name + " SET ";
            std::vector<size_t> set;
            // One or two draws, and a repeated column is dropped, so no column is assigned twice
            // and at least one is set.
            for (int n = 1 + pick(2); n > 0; --n) {
                size_t c = static_cast<size_t>(pick(static_cast<int>(t.columns.size())));
                if (std::find(set.begin(), set.end(), c) == set.end())
                    set.push_back(c);
            }
            for (size_t i = 0; i < set.size(); ++i) {
                const Column &c = t.columns[set[i]];
                std::string value;
                switch (pick(4)) {
                case 0: value = "NULL"; break;
                case 1: value = column(c.kind).text; break;
                // Numbers may become a sum such as a.n + 3, while text only takes another literal.
                case 2: value = c.kind == 't' ? literal('t') : column(c.kind).text + " + " + literal(c.kind); break;
                default: value = literal(c.kind); break;
                }
                // For column n, a value like a.n + 3 contains ".n" and is replaced by n - 1 half
                // of the time.
                if (c.kind != 't' && value.find(std::string(".") + c.name) != std::string::npos && chance(50))
                    value = std::string(c.name) + " - 1"; // the column itself, unqualified
                sql += (i ? ", " : "") + std::string(c.name) + " = " + value;
            }
        }
        // About one statement in five has no WHERE and touches every row.
        if (chance(80))
            sql += " WHERE " + condition(0);
        // Cleared so that later queries from statement can again use any table in a subquery.
        changing = nullptr;
    }

    // One statement for both, and SQLite's form of it; ordered when it has ORDER BY.
    void statement(std::string &sql, std::string &lite, bool &ordered)
    {
        from.clear();
        int count = 1 + pick(3);
        std::string from_text;
        for (int i = 0; i < count; ++i) {
            const Table *t = &tables[static_cast<size_t>(pick(3))];
            // One table can be drawn more than once, so the numbered alias is what keeps the
            // references apart.
            std::string alias = "t" + std::to_string(i + 1);
            from.emplace_back(alias, t);
            from_text += std::string(i ? ", " : "") + t->name + " " + alias;
        }
        std::string where;
        // Without a join, three tables of 14 seeded rows give 14 * 14 * 14 = 2744 combinations,
        // with at most a general condition to cut them down.
        if (count > 1 && chance(80)) {
            // An equality join most of the time, as real queries have.
            where = from[1].first + ".k = " + from[0].first + ".k";
            // The third table joins to the first or the second, so both star and chain joins
            // occur.
            if (count > 2)
                where += " AND " + from[2].first + ".k = " + from[static_cast<size_t>(pick(2))].first + ".k";
            if (chance(60))
                where += " AND " + condition(0);
        } else if (chance(80)) {
            where = condition(0);
        }
        std::vector<std::string> items;
        std::string group;
        bool grouped = chance(30);
        bool distinct = !grouped && chance(20);
        if (grouped) {
            // The keys are also the first select items, so every item that is not an aggregate is
            // in the GROUP BY. Repeated keys are dropped.
            int keys = pick(3); // 0: aggregates over everything
            for (int i = 0; i < keys; ++i) {
                std::string key = column().text;
                if (std::find(items.begin(), items.end(), key) == items.end()) {
                    items.push_back(key);
                    group += std::string(group.empty() ? "" : ", ") + key;
                }
            }
            // '%' stands for any column and '#' for an integer one. The two DISTINCT forms must
            // stay last, since the draw below leaves them out by its range.
            const char *aggregates[] = {"COUNT(*)", "COUNT(%)", "SUM(#)", "MIN(%)", "MAX(%)", "COUNT(DISTINCT %)",
                                        "SUM(DISTINCT #)"};
            int n = 1 + pick(3);
            bool distinct_taken = false; // one DISTINCT a query
            for (int i = 0; i < n; ++i) {
                // Once a DISTINCT is taken, pick(5) stops at index 4, just before the two DISTINCT
                // forms.
                std::string a = aggregates[pick(distinct_taken ? 5 : 7)];
                distinct_taken = distinct_taken || a.find("DISTINCT") != std::string::npos;
                // COUNT(*) has neither mark and stays as it is, while SUM(#) may become SUM(t1.n).
                size_t at = a.find_first_of("%#");
                if (at != std::string::npos)
                    a.replace(at, 1, column(a[at] == '#' ? 'i' : 0).text);
                items.push_back(a);
            }
        } else {
            int n = 1 + pick(3);
            for (int i = 0; i < n; ++i)
                items.push_back(column().text);
        }
        std::string select = std::string("SELECT ") + (distinct ? "DISTINCT " : "");
        for (size_t i = 0; i < items.size(); ++i)
            select += (i ? ", " : "") + items[i];
        sql = select + " FROM " + from_text;
        if (!where.empty())
            sql += " WHERE " + where;
        if (!group.empty()) {
            sql += " GROUP BY " + group;
            if (chance(30))
                sql += " HAVING COUNT(*) > 1";
        }
        // Copied before the ORDER BY is added, so both texts are identical for an unordered query.
        lite = sql;
        ordered = chance(35);
        if (ordered) {
            int columns = static_cast<int>(items.size());
            std::vector<int> keyed;
            std::string order;
            // n counts draws, not keys: a repeated position is skipped. The first draw is always
            // kept, so the list is never empty.
            int n = 1 + pick(columns);
            for (int i = 0; i < n; ++i) {
                int c = 1 + pick(columns);
                if (std::find(keyed.begin(), keyed.end(), c) != keyed.end())
                    continue;
                keyed.push_back(c);
                order += std::string(order.empty() ? "" : ", ") + std::to_string(c) + (chance(40) ? " DESC" : "");
            }
            sql += " ORDER BY " + order;
            // With three columns and 2 drawn twice, sql ends in ORDER BY 2 and lite in ORDER BY 2,
            // 1, 3.
            lite += " ORDER BY " + full_order(order, columns, keyed);
        }
    }
};

} // namespace diff_corpus
