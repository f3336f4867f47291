/* Reader and writer of ini files ("[section]" lines, then "key=value" lines), with the meaning
 * of the Windows profile-string calls: names compare without regard to case, blanks around
 * names and values are dropped, a value in matching quotes loses the quotes, lines starting
 * with ";" or "#" are comments. */
#ifndef VNT_SM_INI_H
#define VNT_SM_INI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the value of key in section into buffer (cut to size - 1 characters) and answers the
 * characters copied; a missing file, section or key gives the default (null: ""). With a null
 * section: every section name, with a null key: every key of the section, each ended by a NUL,
 * the list ended by a second NUL; a list cut short answers size - 2. */
int sm_ini_get_string(const char *file, const char *section, const char *key,
                      const char *default_value, char *buffer, int size);
/* Sets key in section to value, adding the section or key when missing; a null value removes
 * the key, a null key the whole section. The file is rewritten through a temporary file in its
 * directory and renamed over the old one. 0, or -1 when the file cannot be written. */
int sm_ini_put_string(const char *file, const char *section, const char *key, const char *value);

#ifdef __cplusplus
}
#endif

#endif
