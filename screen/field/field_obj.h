// Field data by object id: the report writer and the object bridges name fields by the ids of
// the property system (id flags give the id space) instead of by number or name.
#pragma once

// Text: -1 (or null) when the id cannot be resolved.
int obj_getfield(char *buffer, int id_flags, int object_id, int occurrence);
char *obj_fptr(int id_flags, int object_id, int occurrence);
int obj_putfield_by_id(int id_flags, int object_id, int occurrence, const char *text);
// Arrays, as their sm_ forms: clear (0, -1, -2), maximum (0 when unresolved), occurrences in use
// (-1), insert or delete at an occurrence (-1), the occurrence the first element shows (0).
int obj_clear_array(int id_flags, int object_id, int single);
int obj_max_occur(int id_flags, int object_id);
int obj_num_occurs(int id_flags, int object_id);
int obj_insdel_occurs(int id_flags, int object_id, int occurrence, int count);
int obj_first_occurrence(int id_flags, int object_id);
// Numbers, as the sm_ families: write a double in the field's number format (0, -1, -2 the
// amount format could not be applied), format an amount text (0, -1, -2), write an integer
// (0, -1); read by the digit rule (0 when unresolved) or as a double (0.0).
int obj_dtofield(int id_flags, int object_id, int occurrence, double value, const char *format);
int obj_amt_format(int id_flags, int object_id, int occurrence, const char *text);
int obj_itofield(int id_flags, int object_id, int occurrence, long value);
long obj_intval(int id_flags, int object_id, int occurrence);
double obj_dblval(int id_flags, int object_id, int occurrence);
// Inquiries: the data length (0 when unresolved), the text's length (-1), the null test (-1),
// the yes and no tests (0).
int obj_length(int id_flags, int object_id);
int obj_dlength(int id_flags, int object_id, int occurrence);
int obj_null(int id_flags, int object_id, int occurrence);
int obj_is_yes(int id_flags, int object_id, int occurrence);
int obj_is_no(int id_flags, int object_id, int occurrence);
// Validation of an occurrence as the user's own (sm_o_fval): 0 valid, -1 refused, -2 when the id
// names no field occurrence.
int obj_fval(int id_flags, int object_id, int occurrence);
// Field numbers of an object id's widget: the element showing occurrence k (0: the first
// element; 0 when it is not on screen) and the widget's first element; 0 when the id is not a
// field widget.
int fldno_of_object_occ(int id_flags, int object_id, int occurrence);
int fldno_base_of_object(int id_flags, int object_id);
