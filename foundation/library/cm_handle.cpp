// The configuration-management handle and the calls of the source-control routine (module
// cfgmgt). A CM binds one library to the routine the application installed in function list 26;
// every call builds a fresh request block and hands it to the routine, and the message the
// routine leaves behind is shown in a message box.
//
// The routine is outside code: nothing it leaves in a buffer is trusted to be terminated, so
// every buffer handed to it is cut at its last byte before it is read as a text.
#include <cstring>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/library/cm_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_msgbox.h"

namespace {

char module_message[CM_MESSAGE_SIZE];
char module_title[CM_TITLE_SIZE];

// The routine of an installed entry, or null when there is none that can be called. Only
// native routines serve: a script procedure cannot be handed the request block.
CmRoutine routine_of(const FuncEntry *entry)
{
    if (!entry || !entry->function || entry->language != SM_LANG_C)
        return nullptr;
    return reinterpret_cast<CmRoutine>(entry->function);
}

const FuncEntry *installed(const char *name)
{
    return name && *name ? hooks_list_find(SM_LIST_SOURCE_CONTROL, name) : nullptr;
}

void terminate(char *buffer, size_t size)
{
    if (buffer)
        buffer[size - 1] = '\0';
}

} // namespace

bool cm_valid(const CM *cm) { return cm && cm->magic == CM_MAGIC; }

char *cm_module_message() { return module_message; }
char *cm_module_title() { return module_title; }

void cm_clear_module_texts()
{
    std::memset(module_message, 0, sizeof module_message);
    std::memset(module_title, 0, sizeof module_title);
}

int cm_invoke(const FuncEntry *entry, int request, CmRequest *block)
{
    CmRoutine routine = routine_of(entry);
    if (!routine)
        return -1;
    block->status_request = request == CM_REQ_PREPARE_CHECKIN || request == CM_REQ_PREPARE_CHECKOUT ? 1 : 0;
    const int result = routine(request, block);
    terminate(block->message, CM_MESSAGE_SIZE);
    terminate(block->title, CM_TITLE_SIZE);
    return result;
}

extern "C" {

int sm_cm_hook_call(const char *routine_name, int library_number)
{
    const FuncEntry *entry = installed(routine_name);
    if (!routine_of(entry))
        return 0;
    int flags = 0;
    cm_clear_module_texts();
    CmRequest block{};
    block.library_name = "";
    block.message = module_message;
    block.title = module_title;
    block.flags = &flags;
    block.library_number = library_number;
    if (cm_invoke(entry, CM_REQ_ATTACH, &block) != 1)
        return 1;
    sm_cm_message(1, flags, module_message);
    return 0;
}

CM *sm_cm_new(const char *library_name, const char *routine_name, const char *options)
{
    const FuncEntry *entry = installed(routine_name);
    if (!library_name || !routine_of(entry))
        return nullptr;
    auto *cm = static_cast<CM *>(sm_zalloc(sizeof(CM)));
    if (!cm)
        return nullptr;
    cm->routine = *entry;
    cm->library_name = sm_strdup(library_name);
    cm->routine.name = sm_strdup(routine_name);
    cm->options = options && *options ? sm_strdup(options) : nullptr;
    if (!cm->library_name || !cm->routine.name || (options && *options && !cm->options)) {
        sm_ffree(cm->library_name);
        sm_ffree(const_cast<char *>(cm->routine.name));
        sm_ffree(cm->options);
        sm_ffree(cm);
        return nullptr;
    }
    cm->magic = CM_MAGIC;
    return cm;
}

FuncEntry *sm_cm_data(CM *cm) { return cm_valid(cm) ? &cm->routine : nullptr; }

void sm_cm_set_values(CM *cm, long batch_value, long batch_position)
{
    if (!cm_valid(cm))
        return;
    cm->batch_value = batch_value;
    cm->batch_position = batch_position;
}

void sm_cm_free(CM *cm)
{
    if (!cm_valid(cm))
        return;
    cm->magic = 0;
    sm_ffree(cm->library_name);
    sm_ffree(const_cast<char *>(cm->routine.name));
    sm_ffree(cm->options);
    sm_ffree(cm);
}

int sm_cm_call_str(CM *cm, int library_number, const char *member, int request, char *argument1,
                   char *argument2, char *argument3, char *argument4, char *message, char *title,
                   int *flags)
{
    int ignored = 0;
    if (!flags)
        flags = &ignored;
    *flags = 0;
    if (!cm_valid(cm))
        return -1;
    char local_message[CM_MESSAGE_SIZE] = "";
    char local_title[CM_TITLE_SIZE] = "";
    CmRequest block{};
    block.batch_value = cm->batch_value;
    block.batch_position = cm->batch_position;
    block.options = cm->options;
    block.library_name = cm->library_name;
    block.member = member;
    block.argument1 = argument1;
    block.argument2 = argument2;
    block.argument3 = argument3;
    block.argument4 = argument4;
    block.message = message ? message : local_message;
    block.title = title ? title : local_title;
    block.flags = flags;
    block.library_number = library_number;
    return cm_invoke(&cm->routine, request, &block);
}

int sm_cm_call(CM *cm, int library_number, const char *member, int request, char *argument2,
               char *argument3, char *argument4)
{
    int flags = 0;
    // A message left by an earlier call must not be shown again for this one.
    cm_clear_module_texts();
    int result = sm_cm_call_str(cm, library_number, member, request, nullptr, argument2, argument3, argument4,
                                module_message, module_title, &flags);
    return sm_cm_message(result, flags, module_message);
}

int sm_cm_message(int result, int flags, const char *message)
{
    // Flag 0x40 (the information icon) asks for the message to be shown even on success.
    if (!message || !*message || (result == 0 && !(flags & SM_MB_ICONINFORMATION)))
        return result;
    sm_message_box(message, module_title, flags, nullptr);
    return result != 0 ? 1 : 0;
}

} // extern "C"
