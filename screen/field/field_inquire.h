// Field inquiries: the workers that validation, the local data block, the database manager and
// the transaction manager share with the exported inquiries.
#pragma once

#include "screen/field/field_ref.h"

// Type code and flags of sm_ftype; the edit cell receives the edit that decided the code.
int fref_number_format(const FieldRef *ref, int *decimals, const unsigned char **edit);
int fref_is_null(const FieldRef *ref);
int fref_is_yes(const FieldRef *ref);
int fref_is_no(const FieldRef *ref);
int text_matches_null(const char *text, const char *null_text, int length,
                      const unsigned char attrs[4]);
int text_is_null(const char *null_text, const char *text, int length, const unsigned char attrs[4]);
int text_has_content(const unsigned char attrs[4], const char *text, int length);
int named_element_length(const char *name, int element);
