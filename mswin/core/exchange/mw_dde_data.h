/* DDE data without DDEML: the blocks the server answers (CF_TEXT and the XlTable fast table
 * format), topic names, the splitting of received data into a field's occurrences, the notice of
 * new data, and the saved links of the section "Vantorell Dde".
 *
 * Everything here reads what another program sent or asked for: sizes are computed in 32 bits
 * or more and checked against the format's own limits (a CF_TEXT answer stays below 65536 bytes,
 * an XlTable string record's size is 16 bits and each string's length one byte), topics must be
 * plain base names, and saved links are checked as a pasted link is before they are used. */
#ifndef VNT_MSWIN_MW_DDE_DATA_H
#define VNT_MSWIN_MW_DDE_DATA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A field's occurrences as the server reads them: occurrence i (1-based) into buffer (capacity
 * bytes, NUL-terminated); 0, or negative when it cannot be read. */
typedef int (*MwDdeOccReader)(void *context, int32_t occurrence, char *buffer, size_t capacity);

/* Largest CF_TEXT answer, its NUL included. */
#define MW_DDE_TEXT_LIMIT 65535u
/* XlTable record types and the longest string a record holds. */
#define MW_XLT_TABLE 0x0010
#define MW_XLT_STRING 0x0002
#define MW_XLT_STRING_MAX 255

/* Results of the block builders. */
#define MW_DDE_BLOCK_TOO_BIG -2  /* beyond the format's limit: no data */
#define MW_DDE_BLOCK_READ -3     /* an occurrence could not be read */
#define MW_DDE_BLOCK_MEMORY -1

/* The CF_TEXT answer of n occurrences of a field of the given length: each occurrence followed
 * by CR LF, then a NUL. *out is a new block (free with sm_ffree), *size its bytes. 0, or one of
 * the results above (n x (length + 2) + 1 above the limit is too big, before anything is read). */
int mw_dde_text_block(int32_t n, int32_t length, MwDdeOccReader reader, void *context, char **out,
                      size_t *size);

/* The XlTable answer: a table record (rows n, columns 1), one string record, then per occurrence
 * a length byte and its characters (cut at 255). Too big when the string bytes pass 65535. */
int mw_dde_xltable_block(int32_t n, int32_t length, MwDdeOccReader reader, void *context,
                         unsigned char **out, size_t *size);

/* The topic's prefix length: 2 for "&&", 1 for "&", else 0. */
int mw_dde_topic_prefix(const char *topic);

/* 1 when a topic name (behind its prefix) may name a screen: a plain base name, not empty, with
 * no "\", "/" or ":" and not "." or "..". Other programs name topics, and a topic opens a screen. */
int mw_dde_topic_name_ok(const char *name);

/* 1 when the screen name's base name equals the topic name, letter case aside. */
int mw_dde_topic_matches(const char *screen_name, const char *topic_name);

/* Splits received data (size bytes; it ends with a NUL that is not data) into occurrences 1 to
 * max_occurrence: a piece ends at TAB, CR, LF or the end; CR LF counts as one separator, so two
 * separators in a row leave an empty occurrence, and data ending in a separator ends with an
 * empty one. put gets each piece NUL-terminated; the number of occurrences put. */
typedef void (*MwDdePut)(void *context, int32_t occurrence, const char *text);
int32_t mw_dde_split_data(const char *data, size_t size, int32_t max_occurrence, MwDdePut put,
                          void *context);

/* "New data available for %s on %s" with the screen name's base name and the field name, cut to
 * fit capacity (at most 135 characters are kept). */
#define MW_DDE_NOTICE_MAX 135
void mw_dde_notice_text(char *out, size_t capacity, const char *screen_name, const char *field);

/* Saved links: key "<base name of the screen>!<field>", value "<application>|<topic>!<item>". */
#define MW_DDE_SAVED_MAX 127 /* longest key or value kept */
/* Writes the key (capacity bytes): its length, or -1 when it does not fit or a part is unsafe. */
int mw_dde_saved_key(char *out, size_t capacity, const char *screen_name, const char *field);
int mw_dde_saved_value(char *out, size_t capacity, const char *application, const char *topic,
                       const char *item);
/* Splits a value at its first "|" and then its first "!", each part within the limits of a
 * pasted link and safe: 0, or -1. */
typedef struct MwLinkNames MwLinkNames;
int mw_dde_saved_value_parse(const char *value, MwLinkNames *names);

/* The table of saved links, sorted by key without regard to case. */
typedef struct MwDdeSavedLinks MwDdeSavedLinks;
MwDdeSavedLinks *mw_dde_saved_links_new(void);
void mw_dde_saved_links_free(MwDdeSavedLinks *links);
/* Adds or replaces an entry; refused (-1) when the key or value is longer than 127 characters,
 * the key is unsafe or the value does not parse. 0 when added. */
int mw_dde_saved_links_put(MwDdeSavedLinks *links, const char *key, const char *value);
/* The value of a key (letter case aside), or null. Valid until the table changes. */
const char *mw_dde_saved_links_find(const MwDdeSavedLinks *links, const char *key);
int32_t mw_dde_saved_links_count(const MwDdeSavedLinks *links);

#ifdef __cplusplus
}
#endif

#endif
