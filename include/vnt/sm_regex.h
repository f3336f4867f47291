/* Regular expressions (the character masks of fields) and file-name wildcards.
 *
 * Patterns use the classic line-editor syntax: . * [...] [^...] \( \) \1-\9 \{m,n\}; ^ and $
 * are ordinary characters. A pattern compiles to a compact form of at most SM_RE_MAX bytes,
 * its end byte included, so that it fits an edit record with a one-byte length. Compiled forms
 * read back from files are checked before use: every reader here takes the form's length and
 * refuses a malformed form instead of reading past it. */
#ifndef VNT_SM_REGEX_H
#define VNT_SM_REGEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the compiler's output area and longest compiled form. */
#define SM_RE_MAX 253

/* Element kinds (low four bits of an operation byte) and flags (high bits). */
#define RE_LITERAL 1
#define RE_ANY 2
#define RE_CLASS 4
#define RE_GROUP_START 5
#define RE_GROUP_END 6
#define RE_BACKREF 7
#define RE_END 9
#define RE_KIND_MASK 0x0f
#define RE_ESCAPED 0x10
#define RE_NEGATED 0x20
#define RE_INTERVAL 0x40
#define RE_STAR 0x80
/* An interval maximum that means "no upper bound". */
#define RE_UNBOUNDED 255

/* Compile errors. */
#define RE_E_FULL 1          /* the compiled form would pass its 253 bytes */
#define RE_E_CLASS_OPEN 2    /* a class is not closed */
#define RE_E_GROUPS 3        /* a tenth group */
#define RE_E_NO_GROUP 4      /* \) with no open group */
#define RE_E_INTERVAL_CHAR 5 /* a character other than a digit in an interval */
#define RE_E_INTERVAL_BIG 6  /* an interval number of 256 or more */
#define RE_E_INTERVAL_COMMA 7 /* a second comma in an interval */
#define RE_E_INTERVAL_OPEN 8 /* an interval not closed by \} */
#define RE_E_INTERVAL_ORDER 9 /* an interval maximum below its minimum */
#define RE_E_BACKREF 10      /* a back reference to a group not yet closed */
#define RE_E_NESTED 11       /* a group opened while another is open */
#define RE_E_BACKSLASH 12    /* the pattern ends with a lone backslash */
#define RE_E_INTERVAL_WHERE 13 /* an interval with no element before it */

/* Output sizes (terminating NUL included) that always suffice. */
#define SM_RE_TEXT_SIZE 1024      /* sm_re_to_text */
#define SM_RE_CLASS_TEXT_SIZE 260 /* sm_re_class_text, sm_re_class_members */
#define SM_RE_INTERVAL_TEXT_SIZE 12

/* Compiles a pattern into output (at least SM_RE_MAX bytes). 0 with *length the compiled
 * length (end byte included); otherwise an error code with *error_position its offset in
 * the pattern. */
int sm_re_compile(const char *pattern, unsigned char *output, int *length, int *error_position);

/* Checks a compiled form of at most length bytes: its length up to and including the end
 * byte, or -1 when it is malformed. */
int sm_re_check(const unsigned char *compiled, int length);

/* Writes the pattern text of a compiled form; answers the text length, or -1 when the form is
 * malformed or the text does not fit output_size. */
int sm_re_to_text(const unsigned char *compiled, int length, char *output, int output_size);
int sm_re_interval_text(int minimum, int maximum, char *output);
/* class: the class element, its operation byte first. */
int sm_re_class_text(const unsigned char *class_element, char *output);
/* class_record: first, last and the stored bitmap bytes (after the operation byte). */
int sm_re_class_members(const unsigned char *class_record, int negated, char *output);
void sm_re_class_add(int character, unsigned char *bitmap);
int sm_re_class_first(unsigned char *record);
int sm_bitmap_has(const unsigned char *class_record, int character, int negated,
                  int special_allowed);

/* Matches text against a compiled form. Answers 0 for a match, 1 when a character does not
 * match, 2 when the text ended where a character was required, 3 when the pattern ended with
 * text left over, -1 for a malformed form; *stop receives the position just after where
 * matching stopped. whole is 0 while typing (a text that ends early may still match) and
 * non-zero for a complete check. At the end of the text a blank is tried in place of a
 * missing character, so a text reads as if padded with blanks. */
int sm_re_match(const unsigned char *compiled, int length, const char *text, int *stop,
                int whole);

/* File-name wildcards: * any run, ? one character, everything else itself. */
int sm_wild_match(const char *name, const char *pattern);
int sm_wild_step(const char **name, const char **pattern);

#ifdef __cplusplus
}
#endif

#endif
