// Field data by object id: each entry point resolves the id to a reference and hands it to the
// same workers that the numbered and named families use.
#include "screen/field/field_obj.h"

#include <cstring>

#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "vnt/sm_memory.h"

namespace {

template <typename Worker>
int with_id(int id_flags, int object_id, int occurrence, int mode, int unresolved, Worker worker)
{
    FieldRef ref;
    if (!fref_of_id(&ref, id_flags, object_id, occurrence, mode))
        return unresolved;
    int result = worker(&ref);
    fref_release(&ref, 0);
    return result;
}

} // namespace

int obj_getfield(char *buffer, int id_flags, int object_id, int occurrence)
{
    return with_id(id_flags, object_id, occurrence, FREF_READ, -1,
                   [buffer](FieldRef *ref) { return fref_get_text(buffer, ref); });
}

char *obj_fptr(int id_flags, int object_id, int occurrence)
{
    char *buffer = sm_scratch_buf();
    std::memset(buffer, 0, 256);
    return obj_getfield(buffer, id_flags, object_id, occurrence) < 0 ? nullptr : buffer;
}

int obj_putfield_by_id(int id_flags, int object_id, int occurrence, const char *text)
{
    return with_id(id_flags, object_id, occurrence, FREF_WRITE, -1,
                   [text](FieldRef *ref) { return fref_put_text(ref, text); });
}

int obj_clear_array(int id_flags, int object_id, int single)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, -1,
                   [single](FieldRef *ref) { return fref_clear(ref, single); });
}

int obj_max_occur(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, 0, [](FieldRef *ref) { return fref_max_occurs(ref); });
}

int obj_num_occurs(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, -1, [](FieldRef *ref) { return fref_num_occurs(ref); });
}

int obj_insdel_occurs(int id_flags, int object_id, int occurrence, int count)
{
    return with_id(id_flags, object_id, occurrence, FREF_INQUIRE, -1,
                   [count](FieldRef *ref) { return fref_insdel_occurs(ref, count); });
}

int obj_first_occurrence(int id_flags, int object_id)
{
    return with_id(id_flags, object_id, 0, FREF_INQUIRE, 0, [](FieldRef *ref) {
        SmElement *element = fref_element(ref);
        return element ? element_occ_no(element->widget->first) : 0;
    });
}
