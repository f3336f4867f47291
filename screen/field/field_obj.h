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
