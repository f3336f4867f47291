// The KSL compiler: reads source text statement by statement (comments, continuation lines),
// recognises each statement's keyword, checks its shape and makes a statement record; procedure
// headers split the records into procedures. One pass; any error frees what was built, so a
// failed compilation leaves nothing behind.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ksl/source/ksl_script.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

// Pairs a lower-case word with a statement type. Positive types become statement records; the
// negative ones (proc, string, double) mark procedure headers and are sent to header().
// find_keyword returns 0 for "not a keyword", so no entry may use type 0.
struct Keyword {
    const char *word;
    int type;
};

// Sorted by word (bytes), searched by binary search. "else if" only names type 8 in messages.
constexpr Keyword kKeywords[] = {
    {"advertise", 62}, {"atch", 10}, {"break", 4},
    {"broadcast", 50}, {"call", 11}, {"cat", 15},
    {"client_exit", 52}, {"client_init", 53}, {"dbms", 30},
    {"dequeue", 61}, {"double", -3}, {"else", 7},
    {"else if", 8}, {"enqueue", 60}, {"flush", 34},
    {"for", 1}, {"global", 39}, {"if", 6},
    {"include", 40}, {"ksl", 12}, {"length", 33},
    {"load", 13}, {"log", 66}, {"math", 16},
    {"msg", 21}, {"next", 5}, {"notify", 55},
    {"parms", 18}, {"post", 57}, {"proc", -1},
    {"public", 35}, {"raise_exception", 76}, {"receive", 47},
    {"receive_args", 74}, {"return", 17}, {"return_args", 75},
    {"retvar", 19}, {"runreport", 44}, {"rwrun", 37},
    {"send", 46}, {"service_call", 51}, {"service_cancel", 67},
    {"service_forward", 54}, {"service_return", 56}, {"shell", 38},
    {"sif_check", 64}, {"sif_read", 65}, {"sql", 29},
    {"step", 3}, {"string", -2}, {"subscribe", 58},
    {"system", 9}, {"tpi", 43}, {"unadvertise", 63},
    {"unload", 14}, {"unload_data", 68}, {"unsubscribe", 59},
    {"vars", 20}, {"wait", 69}, {"while", 2},
    {"xa_begin", 70}, {"xa_commit", 71}, {"xa_end", 72},
    {"xa_rollback", 73}, {"{", 31}, {"{}", 36},
    {"}", 32},
};
// Adding or removing a keyword means changing this count as well.
static_assert(std::size(kKeywords) == 67);

// A strcmp "less than" that can run at compile time. Bytes are compared as unsigned, as strcmp
// does, so the order proved here is the one find_keyword searches by. A prefix sorts first: "else"
// comes before "else if" because its NUL is lower than the blank.
constexpr bool before(const char *a, const char *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

// Asks for strictly rising order, so a word entered twice fails the build just as a misplaced one
// does.
constexpr bool keywords_sorted()
{
    for (std::size_t i = 1; i < std::size(kKeywords); i++)
        if (!before(kKeywords[i - 1].word, kKeywords[i].word))
            return false;
    return true;
}
static_assert(keywords_sorted(), "the keyword table is searched by binary search");

// The word after "msg" picks one of these types: "msg emsg text" makes a record of type 23 holding
// "text". The table is searched from end to end, so its order is free.
constexpr Keyword kMsgModes[] = {
    {"d_msg", 22}, {"emsg", 23}, {"err_reset", 24}, {"query", 25},
    {"qui_msg", 26}, {"quiet", 27}, {"setbkstat", 28},
};

// A longer word is cut to this length before the lookup. The longest keywords have 15 characters,
// so a cut word cannot match one by accident; a new keyword must stay shorter than this limit.
constexpr std::size_t kWordMax = 20;
constexpr std::size_t kErrorTextMax = 1023;

// The word must already be lower-case. Returns the type, or 0 when the word is no keyword.
int find_keyword(const std::string &word)
{
    const Keyword *end = std::end(kKeywords);
    const Keyword *at = std::lower_bound(std::begin(kKeywords), end, word,
                                         [](const Keyword &k, const std::string &w) {
                                             return std::strcmp(k.word, w.c_str()) < 0;
                                         });
    // lower_bound gives the first entry that is not less than the word, which may be a different
    // word or the end, hence both tests.
    if (at != end && word == at->word && word != "else if")
        return at->type;
    return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
// Braces count as word characters here so that "{", "}" and "{}" are picked up as keywords. A
// brace written directly against a letter therefore reads as part of one longer word.
bool is_word_char(char c)
{
    return sm_isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '{' || c == '}';
}
bool is_letter_word_char(char c) { return sm_isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void trim_right(std::string &s)
{
    while (!s.empty() && is_blank(s.back()))
        s.pop_back();
}

// Returns the text's size when only blanks remain, which substr accepts as an empty tail. A start
// beyond the size comes back unchanged and would make substr throw, so callers pass a position
// within the text.
std::size_t skip_blanks(const std::string &s, std::size_t at)
{
    while (at < s.size() && is_blank(s[at]))
        at++;
    return at;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(sm_tolower(static_cast<unsigned char>(c)));
    return s;
}

// The next word of letters, digits and "_" at a position, lower-cased.
std::string word_at(const std::string &s, std::size_t at)
{
    std::size_t end = at;
    while (end < s.size() && is_letter_word_char(s[end]))
        end++;
    return lower(s.substr(at, end - at));
}

// The position of the word (letters, either case) in the text as a whole word, or npos.
std::size_t find_word(const std::string &s, const char *word, std::size_t from)
{
    // The word argument must be lower-case, since it is compared with lower-cased text.
    const std::size_t n = std::strlen(word);
    for (std::size_t at = from; at < s.size(); at++) {
        if (sm_tolower(static_cast<unsigned char>(s[at])) != word[0])
            continue;
        // Guards the left edge, so "awhile" does not match "while". The right edge is guarded by
        // word_at, which takes the whole run: "while2" differs from "while".
        if (at > 0 && is_letter_word_char(s[at - 1]))
            continue;
        std::string w = word_at(s, at);
        if (w.size() == n && w == word)
            return at;
    }
    return std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Reading one statement

class StatementReader {
public:
    // Keeps a reference to the reader, not a copy, so the reader must outlive this object.
    explicit StatementReader(const KslLineReader &reader) : reader_(reader) {}

    // 0 with a statement in text (its first line in first_line), -1 at the end, or a message.
    int ksl_read_statement(std::string &text, int &first_line)
    {
        text.clear();
        bool continuing = false;
        char quote = 0;
        std::string line;
        for (;;) {
            int status = reader_(line);
            // The end of the source is clean only between statements and outside a comment; a
            // statement still waiting for its next line is reported first.
            if (status == -1) {
                if (continuing)
                    return SM_EOT;
                if (in_comment_)
                    return SM_UNCLOSED_COMM;
                return -1;
            }
            // Other reader results are passed up unchanged as the compilation's error.
            if (status != 0)
                return status;
            // Counts physical lines, blank and comment lines included, so that reported numbers
            // match the source.
            line_no_++;
            // Trimming comes before the backslash test further down, so blanks after a trailing
            // backslash do not stop it from continuing the statement.
            trim_right(line);
            if (line.empty()) {
                // A blank line after a continuation ends the statement with what has been gathered
                // so far.
                if (continuing)
                    return 0;
                continue;
            }
            std::size_t first = skip_blanks(line, 0);
            // True from the start when an earlier line left a block comment open; such a line is
            // not looked at for statement text.
            bool comment_line = in_comment_;
            std::size_t search_from = first;
            if (!in_comment_) {
                if (line.compare(first, 2, "*/") == 0)
                    return SM_ILLCLOSE_COMM;
                if (line.compare(first, 2, "/*") == 0) {
                    in_comment_ = true;
                    comment_line = true;
                    search_from = first + 2;
                } else if ((line[first] == '#' && !continuing) || line.compare(first, 2, "//") == 0) {
                    // "#" opens a comment only where a statement may begin. On a continuation line
                    // it is kept as statement text, while "//" starts a comment in both places.
                    comment_line = true;
                }
            }
            if (comment_line) {
                if (in_comment_) {
                    std::size_t close = line.find("*/", search_from);
                    if (close != std::string::npos) {
                        // Nothing but blanks may follow the close, so a statement cannot start on
                        // the line where a comment ends.
                        if (skip_blanks(line, close + 2) < line.size())
                            return SM_EXCESS;
                        in_comment_ = false;
                    }
                }
                // A comment line ends a continued statement, as a blank line does. If the block
                // comment is still open, reading goes on until the line that closes it.
                if (continuing && !in_comment_)
                    return 0;
                continue;
            }
            // Set on the first line that carries text, so a continued statement is numbered by
            // where it starts.
            if (!continuing)
                first_line = line_no_;
            int cut = cut_comment(line, quote);
            if (cut != 0)
                return cut;
            // A single trailing backslash continues the statement; two end it with one.
            bool continues = false;
            if (!line.empty() && line.back() == '\\') {
                if (line.size() >= 2 && line[line.size() - 2] == '\\') {
                    line.pop_back();
                } else {
                    line.pop_back();
                    continues = true;
                }
            }
            // Lines are joined with nothing added between them; the next line's leading blanks are
            // kept and separate the words.
            text += line;
            if (!continues)
                return 0;
            continuing = true;
        }
    }

    int line_no() const { return line_no_; }

private:
    // Cuts the line at the first "/*" or "//" outside quoted strings. The quote state runs on
    // from the lines of the statement before, so a quote spanning a continuation is respected.
    int cut_comment(std::string &line, char &quote)
    {
        // Returns 0 or a message. A block comment that does not close on this line sets
        // in_comment_: the text before it is still used, and the following lines are skipped as
        // comment.
        for (std::size_t i = 0; i < line.size(); i++) {
            char c = line[i];
            if (quote) {
                // A backslash inside quotes takes the next character with it, so an escaped quote
                // does not close the string.
                if (c == '\\' && i + 1 < line.size())
                    i++;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (is_quote(c)) {
                quote = c;
                continue;
            }
            if (c == '/' && i + 1 < line.size() && (line[i + 1] == '*' || line[i + 1] == '/')) {
                if (line[i + 1] == '*') {
                    std::size_t close = line.find("*/", i + 2);
                    if (close == std::string::npos)
                        in_comment_ = true;
                    else if (skip_blanks(line, close + 2) < line.size())
                        return SM_EXCESS;
                }
                line.erase(i);
                trim_right(line);
                return 0;
            }
        }
        return 0;
    }

    const KslLineReader &reader_;
    bool in_comment_ = false;
    int line_no_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Building procedures

class Compiler {
public:
    // Frees finished procedures and statements not yet given to one. After a successful run take()
    // and finish_procedure have emptied both lists. ksl_free_procs counts its call even for a null
    // list, so each compilation advances ksl_procs_generation, failed or not.
    ~Compiler()
    {
        ksl_free_procs(procs_);
        drop_pending();
    }

    // Compiles until the reader's end or the first error. Both line and error_text may be null.
    int run(const KslLineReader &reader, int *line, std::string *error_text)
    {
        StatementReader statements(reader);
        std::string text;
        int first_line = 0;
        for (;;) {
            int status = statements.ksl_read_statement(text, first_line);
            if (status == -1)
                break;
            // A complete statement is known by its first line, which ksl_new_stmt also stores in
            // the record. When reading itself failed, first_line may be stale, so the line reached
            // is used.
            line_ = status == 0 ? first_line : statements.line_no();
            if (status == 0)
                status = compile_statement(text);
            if (status != 0) {
                if (line)
                    *line = line_;
                if (error_text)
                    *error_text = text.substr(0, kErrorTextMax);
                return status;
            }
        }
        // The source may not end with a condition or "else" still waiting for its body, nor inside
        // an open block.
        if (expects_body_ || braces_ > 0) {
            if (line)
                *line = statements.line_no();
            if (error_text)
                *error_text = text.substr(0, kErrorTextMax);
            return SM_EOT;
        }
        // Closes the last procedure, which no later header does. A source without statements thus
        // yields one unnamed procedure with an empty list.
        finish_procedure();
        return 0;
    }

    // Hands the list to the caller, who then owns it. Clearing procs_ keeps the destructor from
    // freeing it. Call it last, as procs_tail_ is not reset.
    KslProc *take()
    {
        KslProc *procs = procs_;
        procs_ = nullptr;
        return procs;
    }

private:
    // Sorts a statement by its first word. "x = 5" starts with no keyword, so the whole text
    // becomes a math record; "math x = 5" gives the same type with the keyword removed. Text
    // starting with a digit or punctuation has no word and takes the math path too.
    int compile_statement(const std::string &text)
    {
        std::size_t at = skip_blanks(text, 0);
        std::string word;
        if (at < text.size() && !sm_isdigit_char(text[at])) {
            std::size_t end = at;
            while (end < text.size() && is_word_char(text[end]))
                end++;
            // Only the copy for the lookup is cut; the position still moves past the whole word.
            word = lower(text.substr(at, std::min(end - at, kWordMax)));
            at = end;
        }
        int type = word.empty() ? 0 : find_keyword(word);
        if (type == 0) {
            // Without a keyword the statement must be an assignment, and an "=" anywhere in it is
            // what is checked at this stage.
            if (text.find('=') == std::string::npos)
                return SM_EQUALS;
            return ksl_new_stmt(KSL_MATH, text.substr(skip_blanks(text, 0)));
        }
        std::string rest = text.substr(skip_blanks(text, at));
        trim_right(rest);
        if (type < 0)
            return header(type, rest);
        return checked_statement(type, rest);
    }

    static bool sm_isdigit_char(char c) { return c >= '0' && c <= '9'; }

    // Types refused with SM_NOARGS when nothing follows the keyword. The parms, msg and "else if"
    // cases make that check themselves in checked_statement.
    static bool needs_text(int type)
    {
        switch (type) {
        case 2: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 20:
        case 29: case 30: case 33: case 37: case 39: case 43: case 46: case 47: case 50:
        case 51: case 54: case 55: case 57: case 58: case 59: case 60: case 61: case 62:
        case 63: case 66:
            return true;
        default:
            return false;
        }
    }

    // Checks the shape that each type demands, then makes the record. Some cases change the type
    // or the text on the way, so the stored type can differ from the keyword's.
    int checked_statement(int type, std::string rest)
    {
        if (needs_text(type) && rest.empty())
            return SM_NOARGS;
        switch (type) {
        case KSL_FOR:
            return for_statement(rest);
        case KSL_MATH:
            if (rest.find('=') == std::string::npos)
                return SM_EQUALS;
            break;
        case KSL_BREAK:
            // "break" may stand alone or be followed by digits; a sign or a blank between digits
            // is refused.
            for (char c : rest)
                if (!sm_isdigit_char(c))
                    return SM_NUMBER;
            break;
        case KSL_NEXT:
        case KSL_FLUSH:
            if (!rest.empty())
                return SM_EXCESS;
            break;
        case KSL_ELSE:
            // An "else" directly after a condition or another "else" would take the place of the
            // body that statement needs.
            if (expects_body_)
                return SM_ILLELSE;
            if (!rest.empty()) {
                // "else if a > b" arrives here as "if a > b" and becomes one "else if" record with
                // the text "a > b".
                if (word_at(rest, 0) != "if")
                    return SM_EXCESS;
                std::string condition = rest.substr(skip_blanks(rest, 2));
                if (condition.empty())
                    return SM_NOARGS;
                return ksl_new_stmt(KSL_ELSE_IF, condition);
            }
            break;
        case KSL_PARMS: {
            if (rest.empty())
                return SM_NOARGS;
            // Marks the procedure being gathered; finish_procedure copies the flag into its
            // record.
            current_kind_ |= KSL_PROC_HAS_PARMS;
            // "parms deref a b" is stored as a parameter list with the text "a b", the same type
            // that header() makes from a list in parentheses.
            if (word_at(rest, 0) == "deref") {
                type = KSL_PARAM_LIST;
                rest = rest.substr(skip_blanks(rest, 5));
            }
            break;
        }
        case KSL_MSG_FIRST: {
            std::string mode = word_at(rest, 0);
            std::size_t after = skip_blanks(rest, mode.size());
            if (mode.empty() || after >= rest.size())
                return SM_NOARGS;
            // Cleared so that a mode missing from the table can be told from a found one.
            type = 0;
            for (const Keyword &m : kMsgModes)
                if (mode == m.word)
                    type = m.type;
            if (type == 0)
                return SM_VERB_UNKNOWN;
            rest = rest.substr(after);
            break;
        }
        case KSL_LBRACE:
            // "{ }" with a blank between is read as the word "{" and the rest "}". It gets the
            // same record type as "{}" and leaves the brace count alone, as it opens and closes at
            // once.
            if (!rest.empty() && rest[0] == '}') {
                if (skip_blanks(rest, 1) < rest.size())
                    return SM_EXCESS;
                return ksl_new_stmt(KSL_EMPTY_BRACES, "");
            }
            if (!rest.empty())
                return SM_EXCESS;
            braces_++;
            break;
        case KSL_RBRACE:
            // Counts down before testing, so a "}" with no open block gives -1 and is refused at
            // once.
            if (--braces_ < 0)
                return SM_RCURLY;
            if (!rest.empty())
                return SM_EXCESS;
            break;
        default:
            break;
        }
        return ksl_new_stmt(type, rest);
    }

    // "for init while condition step increment": three statements, for, step and while, so
    // that the loop's step runs before the condition is tested again.
    int for_statement(const std::string &rest)
    {
        // "i = 1 while i < 10 step 2" gives the init "i = 1", the condition "i < 10" and the step
        // "2". The 5 and 4 added below are the lengths of "while" and "step".
        std::size_t w = find_word(rest, "while", 0);
        if (w == std::string::npos)
            return SM_FOR;
        std::string init = rest.substr(0, w);
        trim_right(init);
        std::size_t s = find_word(rest, "step", w + 5);
        std::string condition = rest.substr(w + 5, s == std::string::npos ? std::string::npos : s - w - 5);
        // A missing step is passed on as empty text, which ksl_new_stmt turns into "1".
        std::string step = s == std::string::npos ? "" : rest.substr(s + 4);
        condition = condition.substr(skip_blanks(condition, 0));
        trim_right(condition);
        step = step.substr(skip_blanks(step, 0));
        if (int status = ksl_new_stmt(KSL_FOR, init))
            return status;
        if (int status = ksl_new_stmt(KSL_STEP, step))
            return status;
        // The while record must come last: it sets expects_body_, so the loop's body has to follow
        // it.
        return ksl_new_stmt(KSL_WHILE, condition);
    }

    // Starts a new procedure. "string proc f(a, b)" arrives as type -2 with the rest "proc f(a,
    // b)"; the word "proc" is removed and the return type goes into the kind flags.
    int header(int type, std::string rest)
    {
        if (rest.empty())
            return SM_NOARGS;
        int kind = 0;
        if (type != KSL_HDR_PROC) {
            if (lower(rest.substr(0, 4)) != "proc")
                return SM_VERB_UNKNOWN;
            rest = rest.substr(skip_blanks(rest, 4));
            if (rest.empty())
                return SM_NOARGS;
            kind = type == KSL_HDR_STRING ? KSL_PROC_STRING : KSL_PROC_DOUBLE;
        }
        std::string parameters;
        bool has_list = false;
        std::size_t open = rest.find('(');
        if (open != std::string::npos) {
            std::size_t close = matching_paren(rest, open);
            if (close == std::string::npos)
                return SM_MISSPARENS;
            parameters = rest.substr(open + 1, close - open - 1);
            has_list = true;
        }
        // Statements before the first header become an unnamed procedure of their own. When the
        // source starts with a header there is nothing to close, and no empty procedure is made.
        if (seen_statement_)
            finish_procedure();
        seen_statement_ = true;
        current_named_ = true;
        // The name keeps its parameter list, "f(a, b)"; ksl_proc_bare_name cuts it off.
        current_name_ = rest;
        current_kind_ = kind;
        if (has_list) {
            current_kind_ |= KSL_PROC_HAS_PARMS;
            // The parameters become the first statement of the new procedure. "()" still makes a
            // record, with empty text.
            return ksl_new_stmt(KSL_PARAM_LIST, parameters);
        }
        return 0;
    }

    // The position given must be that of the opening parenthesis. Nested pairs are counted and
    // those inside quotes ignored, so "(a, (b), ')')" ends at its last character.
    static std::size_t matching_paren(const std::string &s, std::size_t open)
    {
        int depth = 0;
        char quote = 0;
        for (std::size_t i = open; i < s.size(); i++) {
            char c = s[i];
            if (quote) {
                if (c == '\\' && i + 1 < s.size())
                    i++;
                else if (c == quote)
                    quote = 0;
            } else if (is_quote(c)) {
                quote = c;
            } else if (c == '(') {
                depth++;
            } else if (c == ')' && --depth == 0) {
                return i;
            }
        }
        return std::string::npos;
    }

    // The one place where records are made. It appends to the pending list, which finish_procedure
    // later hands to a procedure.
    int ksl_new_stmt(int type, std::string text)
    {
        seen_statement_ = true;
        // Trailing blanks go, and trailing ";" except where SQL needs it.
        for (;;) {
            // Repeats because blanks and semicolons can alternate: "x = 1 ; ;" is reduced to "x =
            // 1".
            trim_right(text);
            if (type != KSL_SQL && type != KSL_DBMS && !text.empty() && text.back() == ';')
                text.pop_back();
            else
                break;
        }
        if (type == KSL_STEP && text.empty())
            text.push_back('1'); // the default step
        auto *stmt = new KslStmt;
        stmt->type = static_cast<short>(type);
        // The record's line is a short, so later lines are stored as 32767.
        stmt->line = static_cast<short>(std::min(line_, 32767));
        stmt->text = std::move(text);
        // Must follow the final change to the text, as it stores positions within it.
        ksl_note_colons(stmt);
        if (last_)
            last_->next = stmt;
        else
            first_ = stmt;
        last_ = stmt;
        // A statement of another type clears the flag, "{" included; from there braces_ watches
        // that the block is closed.
        expects_body_ = type == KSL_WHILE || type == KSL_IF || type == KSL_ELSE || type == KSL_ELSE_IF;
        return 0;
    }

    // Moves the pending statements into a new procedure at the list's end and resets the current_
    // fields for the next one.
    void finish_procedure()
    {
        auto *proc = new KslProc;
        proc->statements = first_;
        proc->named = current_named_;
        proc->name = current_name_;
        proc->kind = current_kind_;
        first_ = last_ = nullptr;
        current_named_ = false;
        current_name_.clear();
        current_kind_ = 0;
        if (procs_tail_)
            procs_tail_->next = proc;
        else
            procs_ = proc;
        procs_tail_ = proc;
    }

    KslProc *procs_ = nullptr;
    KslProc *procs_tail_ = nullptr;
    KslStmt *first_ = nullptr;
    KslStmt *last_ = nullptr;
    bool current_named_ = false;
    std::string current_name_;
    int current_kind_ = 0;
    // Tells header() whether there is something before it to close.
    bool seen_statement_ = false;
    bool expects_body_ = false;
    int braces_ = 0;
    int line_ = 0;

public:
    void drop_pending()
    {
        for (KslStmt *s = first_; s;) {
            KslStmt *next = s->next;
            delete s;
            s = next;
        }
        first_ = last_ = nullptr;
    }
};

// Counts the procedure lists freed (ksl_procs_generation).
unsigned long long proc_lists_freed = 1;

} // namespace

// While the returned value stays the same, no procedure list has been freed in between.
unsigned long long ksl_procs_generation() { return proc_lists_freed; }

// Frees the whole chain with its statements; a null list is accepted but still counted.
void ksl_free_procs(KslProc *procs)
{
    proc_lists_freed++;
    while (procs) {
        KslProc *next = procs->next;
        for (KslStmt *s = procs->statements; s;) {
            KslStmt *after = s->next;
            delete s;
            s = after;
        }
        delete procs;
        procs = next;
    }
}

// "add (a, b)" gives "add". A null or unnamed procedure gives an empty string.
std::string ksl_proc_bare_name(const KslProc *proc)
{
    if (!proc || !proc->named)
        return std::string();
    std::string name = proc->name.substr(0, proc->name.find('('));
    trim_right(name);
    return name;
}

// Must be called again whenever the text changes. For "a :b :c" the count is 2 and the last
// position 5, counted from 0. A last position of 0 also stands for no colon, so test the count
// first.
void ksl_note_colons(KslStmt *stmt)
{
    stmt->colon_count = 0;
    stmt->last_colon = 0;
    for (std::size_t i = 0; i < stmt->text.size(); i++) {
        if (stmt->text[i] != ':')
            continue;
        if (stmt->colon_count < 32767)
            stmt->colon_count++;
        stmt->last_colon = static_cast<short>(std::min<std::size_t>(i, 32767));
    }
}

// On success the caller owns the list in *out and frees it with ksl_free_procs. On failure *out is
// null and the compiler's destructor has released the partial result.
int ksl_compile(KslProc **out, int *line, const KslLineReader &reader, std::string *error_text)
{
    *out = nullptr;
    Compiler compiler;
    int status = compiler.run(reader, line, error_text);
    if (status != 0)
        return status;
    *out = compiler.take();
    return 0;
}

// Turns a type back into its word for messages, or "" if it has none. Header types are negative
// and so find no word here.
const char *ksl_stmt_keyword(int type)
{
    if (type == KSL_ELSE_IF)
        return "else if";
    if (type == KSL_PARAM_LIST)
        return "deref";
    for (const Keyword &k : kKeywords)
        if (k.type == type && type > 0)
            return k.word;
    for (const Keyword &m : kMsgModes)
        if (m.type == type)
            return m.word;
    return "";
}
