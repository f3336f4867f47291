// The SQL lexer (see sql_lex.h). Patterns are tried by longest match; where two match the
// same length the earlier one wins: comments, the character tokens, the operator pairs, the
// composite tokens (not-between, not-like, not-in, count-star), words, binds, numbers,
// strings. Only ASCII letters make words: any other byte is an invalid character.
#include "qdb/sql/sql_lex.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_word_char(char c)
{
    return is_letter(c) || is_digit(c) || c == '_';
}

// White space between the parts of a composite token and between tokens.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What may directly follow a number.
bool may_follow_number(char c)
{
    return is_blank(c) || (c != 0 && std::strchr("()*+,-./:;<=>", c) != nullptr);
}

// The character at a position: the text, then one newline for its end, then 0.
char at(const QdbLexer *lexer, size_t pos)
{
    if (pos < lexer->length)
        return lexer->text[pos];
    return pos == lexer->length ? '\n' : 0;
}

size_t word_end(const QdbLexer *lexer, size_t pos)
{
    while (is_word_char(at(lexer, pos)))
        pos++;
    return pos;
}

bool word_is(const QdbLexer *lexer, size_t start, size_t end, const char *lower_word)
{
    size_t n = std::strlen(lower_word);
    if (end - start != n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = at(lexer, start + i);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i])
            return false;
    }
    return true;
}

size_t skip_blanks(const QdbLexer *lexer, size_t pos)
{
    while (is_blank(at(lexer, pos)))
        pos++;
    return pos;
}

// "not", blanks, and one of between / like / in as a whole word: the end of the composite
// token and its kind, or 0.
int match_not_composite(const QdbLexer *lexer, size_t after_not, size_t *end)
{
    size_t next = skip_blanks(lexer, after_not);
    if (next == after_not || !is_letter(at(lexer, next)))
        return 0;
    size_t stop = word_end(lexer, next);
    int kind = word_is(lexer, next, stop, "between") ? QDB_TK_NOT_BETWEEN
             : word_is(lexer, next, stop, "like")    ? QDB_TK_NOT_LIKE
             : word_is(lexer, next, stop, "in")      ? QDB_TK_NOT_IN
                                                     : 0;
    if (kind)
        *end = stop;
    return kind;
}

// "(", "*", ")" after "count", each part after optional blanks.
bool match_count_star(const QdbLexer *lexer, size_t after_count, size_t *end)
{
    size_t pos = after_count;
    for (char part : {'(', '*', ')'}) {
        pos = skip_blanks(lexer, pos);
        if (at(lexer, pos) != part)
            return false;
        pos++;
    }
    *end = pos;
    return true;
}

char *copy_text(QdbLexer *lexer, size_t start, size_t length, bool fold)
{
    char *text = static_cast<char *>(lexer->alloc(lexer->alloc_context, length + 1));
    if (!text)
        return nullptr;
    for (size_t i = 0; i < length; i++) {
        char c = lexer->text[start + i];
        if (fold && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        text[i] = c;
    }
    text[length] = 0;
    return text;
}

// A quoted string from its opening quote: the kind, and the content for a closed one. Two
// quotes in a row stand for one quote of the content.
int scan_string(QdbLexer *lexer, size_t start, size_t *end, QdbToken *token)
{
    size_t content = 0;
    size_t pos = start + 1;
    for (;;) {
        if (pos >= lexer->length)
            return QDB_TK_INVALID; // not closed: the quote alone is invalid
        if (lexer->text[pos] == '\'') {
            if (pos + 1 < lexer->length && lexer->text[pos + 1] == '\'') {
                content++;
                pos += 2;
                continue;
            }
            break;
        }
        content++;
        pos++;
    }
    *end = pos + 1;
    char *text = static_cast<char *>(lexer->alloc(lexer->alloc_context, content + 1));
    if (!text)
        return QDB_TK_NO_MEMORY;
    size_t out = 0;
    for (size_t i = start + 1; i < pos; i++) {
        text[out++] = lexer->text[i];
        if (lexer->text[i] == '\'')
            i++;
    }
    text[out] = 0;
    token->text = text;
    token->length = content;
    return QDB_TK_STRING;
}

// A number from its first character (a digit, or a point before a digit). Returns the kind
// and its end; a number directly followed by a character that may not follow one falls back
// to a shorter integer, else its first character alone is invalid.
int scan_number(const QdbLexer *lexer, size_t start, size_t *end)
{
    size_t pos = start;
    while (is_digit(at(lexer, pos)))
        pos++;
    size_t integer_end = pos;
    bool real = false;
    if (at(lexer, pos) == '.' && is_digit(at(lexer, pos + 1))) {
        pos++;
        while (is_digit(at(lexer, pos)))
            pos++;
        real = true;
    }
    char e = at(lexer, pos);
    if (e == 'e' || e == 'E') {
        size_t digits = pos + 1;
        if (at(lexer, digits) == '+' || at(lexer, digits) == '-')
            digits++;
        if (is_digit(at(lexer, digits))) {
            pos = digits;
            while (is_digit(at(lexer, pos)))
                pos++;
            real = true;
        }
    }
    if (may_follow_number(at(lexer, pos))) {
        *end = pos;
        return real ? QDB_TK_REAL : QDB_TK_INTEGER;
    }
    if (real && integer_end > start && may_follow_number(at(lexer, integer_end))) {
        *end = integer_end;
        return QDB_TK_INTEGER;
    }
    *end = start + 1;
    return at(lexer, start) == '.' ? static_cast<int>('.') : static_cast<int>(QDB_TK_INVALID);
}

int32_t integer_value(const char *text, size_t length)
{
    // Decimal conversion without a range check: wraps like a 4-byte register.
    uint32_t value = 0;
    for (size_t i = 0; i < length; i++)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return static_cast<int32_t>(value);
}

double real_value(const char *text, size_t length)
{
    // The C library's conversion reads the locale's decimal point: give it that one. A number
    // token is at most QDB_TOKEN_MAX characters.
    char buffer[QDB_TOKEN_MAX + 1];
    char point = *std::localeconv()->decimal_point;
    for (size_t i = 0; i < length; i++)
        buffer[i] = text[i] == '.' ? point : text[i];
    buffer[length] = 0;
    return std::strtod(buffer, nullptr);
}

} // namespace

void qdb_lex_start(QdbLexer *lexer, const char *text, QdbLexAlloc alloc, void *alloc_context)
{
    lexer->text = text ? text : "";
    lexer->length = std::strlen(lexer->text);
    lexer->pos = 0;
    lexer->ended = false;
    lexer->alloc = alloc;
    lexer->alloc_context = alloc_context;
}

int qdb_lex(QdbLexer *lexer, QdbToken *token)
{
    *token = QdbToken{};
    if (lexer->ended)
        return QDB_TK_END;

    // Blanks and comments between tokens; a comment runs to the end of its line.
    size_t pos = lexer->pos;
    for (;;) {
        char c = at(lexer, pos);
        if (is_blank(c)) {
            pos++;
        } else if (c == '-' && at(lexer, pos + 1) == '-') {
            while (at(lexer, pos) != '\n' && at(lexer, pos) != 0)
                pos++;
        } else {
            break;
        }
    }

    size_t start = pos;
    size_t end = start + 1;
    int kind;
    char c = at(lexer, start);
    bool limited = true; // string contents may be longer than a token
    token->offset = start;

    if (c == 0) {
        lexer->pos = start;
        return QDB_TK_END;
    } else if (is_letter(c)) {
        end = word_end(lexer, start);
        kind = 0;
        if (word_is(lexer, start, end, "not"))
            kind = match_not_composite(lexer, end, &end);
        else if (word_is(lexer, start, end, "count") && match_count_star(lexer, end, &end))
            kind = QDB_TK_COUNT_STAR;
        if (!kind) {
            kind = qdb_keyword_kind(lexer->text + start, end - start);
            if (!kind)
                kind = QDB_TK_IDENTIFIER;
        }
    } else if (c == ':' && is_letter(at(lexer, start + 1))) {
        end = word_end(lexer, start + 1);
        kind = QDB_TK_BIND;
    } else if (is_digit(c) || (c == '.' && is_digit(at(lexer, start + 1)))) {
        kind = scan_number(lexer, start, &end);
    } else if (c == '\'') {
        limited = false;
        kind = scan_string(lexer, start, &end, token);
    } else if (std::strchr("+-*/<=>", c)) {
        char next = at(lexer, start + 1);
        if (next != 0 && std::strchr("*/<=>", next)) {
            end = start + 2;
            kind = (c == '<' && next == '=') ? QDB_TK_LE
                 : (c == '<' && next == '>') ? QDB_TK_NE
                 : (c == '>' && next == '=') ? QDB_TK_GE
                                             : QDB_TK_INVALID;
        } else {
            kind = c;
        }
    } else if (std::strchr(";,().", c)) {
        kind = c;
    } else {
        kind = QDB_TK_INVALID;
    }

    if (limited && end - start > static_cast<size_t>(QDB_TOKEN_MAX)) {
        // An over-long token ends the statement before it.
        lexer->ended = true;
        lexer->pos = start;
        token->kind = QDB_TK_END;
        return QDB_TK_END;
    }
    lexer->pos = end;

    switch (kind) {
    case QDB_TK_IDENTIFIER:
    case QDB_TK_BIND: {
        size_t from = kind == QDB_TK_BIND ? start + 1 : start;
        token->text = copy_text(lexer, from, end - from, kind == QDB_TK_IDENTIFIER);
        token->length = end - from;
        if (!token->text)
            kind = QDB_TK_NO_MEMORY;
        break;
    }
    case QDB_TK_INTEGER:
        token->integer = integer_value(lexer->text + start, end - start);
        break;
    case QDB_TK_REAL:
        token->real = real_value(lexer->text + start, end - start);
        break;
    default:
        break;
    }
    token->kind = kind;
    return kind;
}
