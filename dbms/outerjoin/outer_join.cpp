// The rewrite of engine-neutral outer-join clauses at every cursor declaration. Generated SQL
// writes an outer join of two tables as
//   :{outerjoin table1 [alias1] LEFT|RIGHT|FULL OUTER JOIN table2 [alias2] ON a.x = b.y and ...}
// inside its FROM list; each clause becomes the connection's own syntax, piece by piece from
// the engine (requests 87-94) or from its syntax descriptors, and the conditions that syntax
// needs in the WHERE clause are merged into the statement's WHERE clause, ahead of GROUP BY,
// ORDER BY and HAVING. Quoted strings are never looked into.
#include "dbms/outerjoin/dm_outer_join.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "dbms/engine/dm_engine_internal.h"
#include "vnt/sm_memory.h"

namespace {

// The cast keeps characters above 127 from reaching the test as negative values.
bool word_char(char c) { return sm_isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Words of a clause: runs of letters, digits and "_" (at most 255), or one other character.
struct ClauseReader {
    // The reader borrows its range from the statement text, so that string must not change while a
    // clause is being read.
    const char *p;
    const char *end;

    // Gives an empty string only at the end of the range, which callers use as the end of the
    // clause. A word longer than 255 characters is not refused: its remainder comes back as the
    // next word.
    std::string next()
    {
        while (p < end && blank(*p))
            p++;
        if (p >= end)
            return "";
        const char *start = p;
        if (word_char(*p)) {
            while (p < end && word_char(*p) && p - start < 255)
                p++;
        } else {
            p++;
        }
        return std::string(start, static_cast<std::size_t>(p - start));
    }

    // Reads a word and puts the position back, so the following next() returns the same word.
    std::string peek()
    {
        const char *kept = p;
        std::string w = next();
        p = kept;
        return w;
    }
};

bool is_word(const std::string &w) { return !w.empty() && word_char(w[0]); }

bool same(const std::string &w, const char *kw, int n)
{
    return static_cast<int>(w.size()) >= n && sm_nistrcmp(w.c_str(), kw, n) == 0;
}

int join_kind(const std::string &w)
{
    if (same(w, "LEFT", 4))
        return DM_OJ_LEFT;
    if (same(w, "RIGHT", 5))
        return DM_OJ_RIGHT;
    if (same(w, "FULL", 4))
        return DM_OJ_FULL;
    return 0;
}

// The lengths must agree as well, so "ONE" does not pass for "ON"; same() compares only the first
// n characters.
bool equals_ci(const std::string &w, const char *kw)
{
    return w.size() == std::strlen(kw) && sm_nistrcmp(w.c_str(), kw, static_cast<int>(w.size())) == 0;
}

// A column: a word, or qualifier "." word.
bool read_column(ClauseReader &r, std::string *out)
{
    // "a.x" arrives as the three words "a", "." and "x" and is joined again without blanks. A name
    // of three parts is not taken whole: after "a.b" the caller finds "." where it expects "=" and
    // reports a syntax error.
    std::string w = r.next();
    if (!is_word(w))
        return false;
    *out = w;
    if (r.peek() == ".") {
        r.next();
        std::string column = r.next();
        if (!is_word(column))
            return false;
        *out += "." + column;
    }
    return true;
}

const char *text_or_empty(const char *t) { return t ? t : ""; }

std::string trimmed(const std::string &text)
{
    std::size_t a = 0, b = text.size();
    while (a < b && blank(text[a]))
        a++;
    while (b > a && blank(text[b - 1]))
        b--;
    return text.substr(a, b - a);
}

// Holds what the clauses of one statement share. parts_ remembers the tables already joined, so
// one object has to serve the whole statement and a new statement needs a new one.
class Translator {
public:
    Translator(DmEngine *e, DmConnection *conn) : e_(e), conn_(conn) {}

    // One clause (the text between "outerjoin" and "}") into its FROM and WHERE texts.
    int translate(const char *begin, const char *end, std::string *from, std::string *where)
    {
        ClauseReader r{begin, end};
        std::string table1 = r.next(), alias1, table2, alias2;
        if (!is_word(table1))
            return DM_OUTER_JOIN_SYNTAX;
        std::string w = r.next();
        // The word after the first table is either the join kind or an alias. In "T1 LEFT" it is
        // the kind at once; in "T1 a LEFT" it becomes the alias and the kind is read from the word
        // after it.
        int kind = join_kind(w);
        if (!kind) {
            if (!is_word(w))
                return DM_OUTER_JOIN_SYNTAX;
            alias1 = w;
            kind = join_kind(r.next());
            if (!kind)
                return DM_OUTER_JOIN_SYNTAX;
        }
        if (!equals_ci(r.next(), "OUTER") || !equals_ci(r.next(), "JOIN"))
            return DM_OUTER_JOIN_SYNTAX;
        table2 = r.next();
        if (!is_word(table2))
            return DM_OUTER_JOIN_SYNTAX;
        w = r.next();
        if (!equals_ci(w, "ON")) {
            if (!is_word(w))
                return DM_OUTER_JOIN_SYNTAX;
            alias2 = w;
            if (!equals_ci(r.next(), "ON"))
                return DM_OUTER_JOIN_SYNTAX;
        }
        // Without a connection there are no flags, so the clause ends as unsupported here, before
        // the engine's descriptors are read.
        int flags = conn_ ? conn_->flags : 0;
        if (!(flags & (DM_CONN_OJ_LEFT | DM_CONN_OJ_RIGHT | DM_CONN_OJ_FULL)))
            return DM_TM_OJ_UNSUPPORTED;
        // A left join can be written as a right join with its tables exchanged, and the reverse,
        // so a connection that has only one of the two still serves both. With left joins alone,
        // "T1 a RIGHT OUTER JOIN T2 b ON a.x = b.y" becomes T2 b left-joined to T1 a on b.y = a.x.
        // A full join has no such substitute.
        bool swap = false;
        void *descriptor = nullptr;
        if (kind == DM_OJ_FULL && (flags & DM_CONN_OJ_FULL)) {
            descriptor = e_->oj_syntax_full;
        } else if (kind == DM_OJ_LEFT) {
            if (flags & DM_CONN_OJ_LEFT)
                descriptor = e_->oj_syntax_left;
            else if (flags & DM_CONN_OJ_RIGHT)
                swap = true, descriptor = e_->oj_syntax_right;
            else
                return DM_TM_OJ_UNSUPPORTED;
        } else if (kind == DM_OJ_RIGHT) {
            if (flags & DM_CONN_OJ_RIGHT)
                descriptor = e_->oj_syntax_right;
            else if (flags & DM_CONN_OJ_LEFT)
                swap = true, descriptor = e_->oj_syntax_left;
            else
                return DM_TM_OJ_UNSUPPORTED;
        } else {
            return DM_TM_OJ_UNSUPPORTED;
        }
        // Stands in for a missing descriptor so the members can be read without null tests. Its
        // from_op is null, so such a clause ends as unsupported at its first condition.
        static const DmOuterJoinSyntax kNone = {};
        const auto *syntax = descriptor ? static_cast<const DmOuterJoinSyntax *>(descriptor) : &kNone;
        if (swap) {
            std::swap(table1, table2);
            std::swap(alias1, alias2);
        }
        // The clause handed to the engine points into the local strings, so the exchange of tables
        // has to be finished before this and the names must stay unchanged until the last request.
        clause_ = {};
        clause_.table1 = table1.c_str();
        clause_.alias1 = alias1.empty() ? nullptr : alias1.c_str();
        clause_.table2 = table2.c_str();
        clause_.alias2 = alias2.empty() ? nullptr : alias2.c_str();
        clause_.kind = kind;

        std::string from_conditions, where_text;
        // Each turn takes one "column = column" condition and builds its FROM and WHERE forms side
        // by side. At least one condition is required, since an empty clause fails at the first
        // column.
        for (;;) {
            std::string left, right;
            if (!read_column(r, &left) || r.next() != "=" || !read_column(r, &right))
                return DM_OUTER_JOIN_SYNTAX;
            // The columns follow their tables, so the left column still belongs to the table that
            // is now written first.
            if (swap)
                std::swap(left, right);
            clause_.left_column = left.c_str();
            clause_.right_column = right.c_str();
            // Null and empty differ here: null means the join cannot be expressed, while an empty
            // operator means the condition adds nothing to the FROM list. The test comes before
            // the engine is asked, so an engine that supplies its own pieces needs a non-null
            // operator too.
            if (!syntax->from_op)
                return DM_TM_OJ_UNSUPPORTED;
            std::string piece;
            if (int status = ask(90, &piece))
                return status;
            if (piece.empty() && *syntax->from_op)
                piece = left + syntax->from_op + right;
            from_conditions += piece;
            std::string where_piece;
            if (int status = ask(93, &where_piece))
                return status;
            // The WHERE form is for syntaxes that mark the join there. With where_op "=" and
            // where_text "(+)", the columns a.x and b.y give "a.x=b.y(+)". Without an operator or
            // an answer from the engine, nothing is added and where_text is dropped.
            if (where_piece.empty() && syntax->where_op && *syntax->where_op)
                where_piece = left + syntax->where_op + right;
            std::string after;
            if (int status = ask(94, &after))
                return status;
            if (after.empty())
                after = text_or_empty(syntax->where_text);
            if (!where_piece.empty())
                where_text += where_piece + after;
            std::string next = r.next();
            if (next.empty())
                break;
            if (!equals_ci(next, "and"))
                return DM_OUTER_JOIN_SYNTAX;
            // The word is added only to a side that already has text, so an engine that uses just
            // one of the two places gets no stray "and" in the other.
            if (!from_conditions.empty())
                from_conditions += " and ";
            if (!where_text.empty())
                where_text += " and ";
        }
        std::string first, join, second, closing;
        if (int status = ask(87, &first))
            return status;
        // The blanks keep the table apart from its neighbours whatever the descriptor holds:
        // prefix "{oj ", table T1 and alias a give "{oj  T1 a ".
        if (first.empty())
            first = std::string(text_or_empty(syntax->prefix)) + " " + table1 + " " +
                    (alias1.empty() ? "" : alias1 + " ");
        if (int status = ask(88, &join))
            return status;
        if (join.empty())
            join = text_or_empty(syntax->join);
        if (int status = ask(89, &second))
            return status;
        if (second.empty())
            second = " " + table2 + " " + (alias2.empty() ? "" : alias2 + " ") +
                     text_or_empty(syntax->after_table2);
        if (int status = ask(91, &closing))
            return status;
        if (closing.empty())
            closing = text_or_empty(syntax->closing);
        // A table part, or a table under the same alias, may appear once in a statement.
        std::string parts[4] = {trimmed(first), trimmed(second), table1 + " " + alias1,
                                table2 + " " + alias2};
        // The first test compares the two table parts without their outer blanks, the second the
        // names with their aliases. "T1 LEFT OUTER JOIN T1" is therefore refused, while "T1 a LEFT
        // OUTER JOIN T1 b" passes. The comparison is case-sensitive.
        if (parts[0] == parts[1] || parts[2] == parts[3])
            return DM_OUTER_JOIN_MULTIPLE_TABLE;
        for (const std::string &part : parts)
            for (const std::string &seen : parts_)
                if (seen == part)
                    return DM_OUTER_JOIN_MULTIPLE_TABLE;
        // Remembered only once the clause has passed, so the checks above compare it with earlier
        // clauses and not with itself.
        parts_.insert(parts_.end(), std::begin(parts), std::end(parts));
        *from = first + join + second + from_conditions + closing;
        *where = where_text;
        return 0;
    }

private:
    // A piece from the engine: its answer copied, empty when it leaves the piece to us.
    int ask(int request, std::string *out)
    {
        char *buffer = dm_statement_buffer();
        // The buffer starts as an empty string, so an engine that ignores the request and returns
        // 0 leaves an empty answer, which tells translate() to use the descriptor. The answer is
        // copied because the next request clears the statement buffer again.
        buffer[0] = '\0';
        e_->req_text = buffer;
        e_->req_length = 0;
        e_->req_arg = &clause_;
        int status = dm_callsup(request);
        // The engine must not keep seeing the clause after the request, whether it succeeded or
        // failed.
        e_->req_arg = nullptr;
        if (status)
            return status;
        *out = e_->req_text ? e_->req_text : "";
        e_->req_text = nullptr;
        return 0;
    }

    DmEngine *e_;
    DmConnection *conn_;
    DmOuterJoinClause clause_{};
    std::vector<std::string> parts_;
};

// Where the statement's WHERE condition starts and ends in text (from start): *has_where and
// the position just after "where" and its blanks; the end before an unmatched ")", GROUP BY,
// ORDER BY or HAVING.
void locate_where(const std::string &text, const char *quotes, char escape, bool *has_where,
                  std::size_t *condition, std::size_t *end)
{
    *has_where = false;
    *condition = 0;
    *end = text.size();
    // Keywords count only at depth 0, so the WHERE or ORDER BY of a nested query in parentheses is
    // passed over.
    int depth = 0;
    std::size_t i = 0;
    auto next_word = [&](std::size_t from) {
        while (from < text.size() && blank(text[from]))
            from++;
        std::size_t stop = from;
        while (stop < text.size() && word_char(text[stop]))
            stop++;
        return std::make_pair(from, stop);
    };
    while (i < text.size()) {
        char c = text[i];
        if (escape && c == escape) {
            i += 2;
        } else if (std::strchr(quotes, c) && c) {
            i++;
            while (i < text.size() && text[i] != c)
                i += (escape && text[i] == escape) ? 2 : 1;
            i++;
        } else if (c == '(') {
            depth++;
            i++;
        } else if (c == ')') {
            // The text starts after a clause that may itself stand in a nested query. In " where
            // p) t order by n" the first unmatched ")" closes that query, so the condition is "p"
            // and the outer ORDER BY is never reached.
            if (depth == 0) {
                *end = i;
                return;
            }
            depth--;
            i++;
        } else if (word_char(c)) {
            // The word is taken whole before it is compared, so "where" inside "somewhere" does
            // not match.
            std::size_t stop = i;
            while (stop < text.size() && word_char(text[stop]))
                stop++;
            std::string w = text.substr(i, stop - i);
            if (depth == 0) {
                if (!*has_where && equals_ci(w, "where")) {
                    *has_where = true;
                    std::size_t after = stop;
                    while (after < text.size() && blank(text[after]))
                        after++;
                    *condition = after;
                } else if (equals_ci(w, "having")) {
                    *end = i;
                    return;
                } else if (equals_ci(w, "group") || equals_ci(w, "order")) {
                    // "group" and "order" end the condition only when "by" follows; otherwise they
                    // are ordinary words of it.
                    auto by = next_word(stop);
                    if (equals_ci(text.substr(by.first, by.second - by.first), "by")) {
                        *end = i;
                        return;
                    }
                }
            }
            i = stop;
        } else {
            i++;
        }
    }
}

std::string without_trailing_blanks(std::string text)
{
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    return text;
}

} // namespace

// Clauses are replaced from left to right in the caller's string. On failure the ones before the
// failing clause are already rewritten, so the text is then neither the original nor complete.
int dm_rewrite_outer_joins(DmEngine *e, DmConnection *conn, std::string *text)
{
    // Without an engine both quote characters open a string and there is no escape character.
    const char *quotes = e && e->quote_chars ? e->quote_chars : "'\"";
    char escape = e ? e->escape_char : 0;
    Translator translator(e, conn);
    std::string &s = *text;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (escape && c == escape) {
            i += 2;
            continue;
        }
        // strchr also finds the terminator of its string, so a zero character has to be ruled out
        // first or it would count as a quote.
        if (c && std::strchr(quotes, c)) {
            i++;
            while (i < s.size() && s[i] != c)
                i += (escape && s[i] == escape) ? 2 : 1;
            i++;
            continue;
        }
        if (c != ':' || i + 1 >= s.size() || s[i + 1] != '{') {
            i++;
            continue;
        }
        // The first "}" ends the clause whatever stands before it, so a clause cannot contain one.
        std::size_t close = s.find('}', i + 2);
        if (close == std::string::npos)
            return DM_OUTER_JOIN_SYNTAX;
        std::size_t body = i + 2;
        while (body < close && blank(s[body]))
            body++;
        // The length test comes first so the comparison stays within the braces, and the last test
        // demands a word end: ":{outerjoins ...}" is not a clause. Other ":{...}" forms are
        // stepped over and left as written.
        if (close - body < 9 || sm_nistrcmp(s.c_str() + body, "outerjoin", 9) != 0 ||
            (body + 9 < close && word_char(s[body + 9]))) {
            i = close + 1;
            continue;
        }
        std::string from, where;
        if (int status = translator.translate(s.c_str() + body + 9, s.c_str() + close, &from, &where))
            return status;
        // The text before the clause is never searched for a WHERE, because the FROM list comes
        // ahead of it.
        std::string before = s.substr(0, i);
        std::string rest = s.substr(close + 1);
        if (!where.empty()) {
            bool has_where = false;
            std::size_t condition = 0, end = 0;
            locate_where(rest, quotes, escape, &has_where, &condition, &end);
            // With no WHERE, one is inserted at the found end: " order by n" becomes " where
            // a.x=b.y(+) order by n". An existing condition is put in parentheses, so " where p or
            // q" becomes " where a.x=b.y(+) and (p or q) "; without them the "and" would bind to p
            // alone and q would bypass the join condition.
            if (!has_where)
                rest = without_trailing_blanks(rest.substr(0, end)) + " where " + where + " " +
                       rest.substr(end);
            else
                rest = rest.substr(0, condition) + where + " and (" +
                       without_trailing_blanks(rest.substr(condition, end - condition)) + ") " +
                       rest.substr(end);
        }
        s = before + from + rest;
        // Scanning resumes behind the new FROM text, so the engine's own syntax is not read again.
        // The rest, including a merged WHERE, is still scanned, and a later clause puts its
        // condition in front of the earlier one: "w2 and (w1 and (p))".
        i = before.size() + from.size();
    }
    return 0;
}
