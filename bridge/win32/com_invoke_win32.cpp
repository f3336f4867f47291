// Member calls of COM objects (com_win32.h): a member path is walked step by step through
// IDispatch, each intermediate step read as a property whose value must be an interface (a
// temporary wrapper, gone before the next step), the last step read, set or called.
//
// Every argument VARIANT the bridge builds is cleared, and every temporary wrapper deleted, on
// every path out, so that a bad path or argument leaves the object's references as they were.
// Object ids become VT_DISPATCH values lent by the object's record (sm_com_query_dispatch): each
// one stored in an argument is given a reference of its own, which clearing gives back.
#include "bridge/win32/com_win32.h"

#include "bridge/win32/com_guard_win32.h"
#include "ksl/builtins/ksl_automation.h"
#include "bridge/objects/obj_call_text.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kDataOffset = 8; // the value of a VARIANT follows its type word here

std::string result_text;
bool wrapped_new; // the last com_wrap_variant made a wrapper (else it found one)

void *data_of(VARIANT *v) { return reinterpret_cast<char *>(v) + kDataOffset; }

SmComObject *owner_object(SmComDispatch *wrapper)
{
    auto *head = wrapper ? wrapper->owner : nullptr;
    return head && head->kind == SM_OBJ_COM_OBJECT ? reinterpret_cast<SmComObject *>(head) : nullptr;
}

int mapped(const TYPEDESC &type)
{
    int inner = (type.vt == VT_PTR || type.vt == VT_SAFEARRAY) && type.lptdesc ? mapped(*type.lptdesc) : 0;
    return com_vartype_of_typedesc(type.vt, inner);
}

// The type a retval parameter points to.
int pointee(const TYPEDESC &type) { return type.vt == VT_PTR && type.lptdesc ? mapped(*type.lptdesc) : 0; }

// A fault of the server as the exception of its call: DISP_E_EXCEPTION, the fault the description.
HRESULT fault_exception(const ComFault &fault, EXCEPINFO *exception)
{
    if (exception) {
        *exception = EXCEPINFO{};
        const std::string text = com_fault_text(fault);
        exception->bstrDescription = SysAllocString(com_to_wide(text.c_str(), 0));
    }
    return DISP_E_EXCEPTION;
}

// false when the type library does not bind the name, or when the server faulted (*faulted set).
bool bind_member(SmComDispatch *wrapper, ComMemberEntry *entry, const OLECHAR *name, ComFault *fault,
                 bool *faulted)
{
    INVOKEKIND kind;
    switch (entry->access) {
    case 1:
        kind = INVOKE_PROPERTYGET;
        break;
    case 2:
        kind = INVOKE_PROPERTYPUT;
        break;
    case 3:
        kind = INVOKE_FUNC;
        break;
    default:
        return false;
    }
    ITypeInfo *info = nullptr;
    DESCKIND desc = DESCKIND_NONE;
    BINDPTR bound{};
    ULONG hash = LHashValOfNameSys(SYS_WIN64, LOCALE_USER_DEFAULT, name);
    HRESULT hr = E_FAIL;
    ITypeComp *comp = wrapper->type_comp;
    auto *text = const_cast<LPOLESTR>(name);
    if (!com_guarded([&] { hr = comp->Bind(text, hash, static_cast<WORD>(kind), &info, &desc, &bound); }, fault)) {
        *faulted = true; // what the server left in the answers is not ours to release
        return false;
    }
    if (FAILED(hr) || desc == DESCKIND_NONE)
        return false;
    if (desc == DESCKIND_FUNCDESC) {
        FUNCDESC *f = bound.lpfuncdesc;
        entry->dispid = f->memid;
        int count = f->cParams;
        bool retval = count > 0 && (f->lprgelemdescParam[count - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL);
        if (entry->access == 1) {
            entry->vartype = count == 0 ? mapped(f->elemdescFunc.tdesc)
                             : retval   ? pointee(f->lprgelemdescParam[count - 1].tdesc)
                                        : 0;
        } else if (entry->access == 2) {
            const ELEMDESC *value = count == 0 ? nullptr
                                    : (f->lprgelemdescParam[count - 1].paramdesc.wParamFlags & PARAMFLAG_FIN)
                                        ? &f->lprgelemdescParam[count - 1]
                                        : &f->lprgelemdescParam[0];
            entry->vartype = value ? mapped(value->tdesc) : 0;
        } else {
            entry->vartype = retval ? pointee(f->lprgelemdescParam[count - 1].tdesc) : mapped(f->elemdescFunc.tdesc);
            int declared = retval ? count - 1 : count;
            try {
                for (int i = 0; i < declared; i++)
                    entry->params.push_back(
                        {mapped(f->lprgelemdescParam[i].tdesc), f->lprgelemdescParam[i].paramdesc.wParamFlags});
            } catch (...) {
                entry->params.clear();
                entry->access = 0;
            }
        }
        info->ReleaseFuncDesc(f);
    } else if (desc == DESCKIND_VARDESC) {
        entry->dispid = bound.lpvardesc->memid;
        entry->vartype = mapped(bound.lpvardesc->elemdescVar.tdesc);
        info->ReleaseVarDesc(bound.lpvardesc);
    } else if (desc == DESCKIND_TYPECOMP) {
        bound.lptcomp->Release();
    }
    if (info)
        info->Release();
    if (entry->vartype == 0)
        entry->access = 0;
    return true;
}

// A server that faults while it looks the name up answers DISP_E_EXCEPTION (the fault in
// *exception when given); nothing is kept of that lookup, so the next call asks again.
HRESULT find_member(SmComDispatch *wrapper, const char *name, int access, ComMemberEntry **found,
                    EXCEPINFO *exception = nullptr)
{
    ComMemberEntry *entry = wrapper->members;
    while (entry && !(entry->name == name && (entry->access <= 0 || entry->access == access)))
        entry = entry->next;
    if (!entry) {
        entry = new (std::nothrow) ComMemberEntry{};
        if (!entry)
            return E_OUTOFMEMORY;
        try {
            entry->name = name;
        } catch (...) {
            delete entry;
            return E_OUTOFMEMORY;
        }
        entry->dispid = -1;
        entry->access = access;
        entry->vartype = VT_USERDEFINED;
        entry->next = wrapper->members;
        wrapper->members = entry;
        std::wstring wide(com_to_wide(name, 0));
        ComFault fault;
        bool faulted = false;
        if (!wrapper->type_comp || !bind_member(wrapper, entry, wide.c_str(), &fault, &faulted)) {
            entry->access = -1;
            LPOLESTR names[] = {wide.data()};
            DISPID id = -1;
            HRESULT hr = E_FAIL;
            IDispatch *dispatch = wrapper->dispatch;
            if (!faulted && dispatch &&
                !com_guarded([&] { hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, COM_LOCALE, &id); }, &fault))
                faulted = true;
            if (faulted) {
                wrapper->members = entry->next;
                delete entry;
                return fault_exception(fault, exception);
            }
            if (SUCCEEDED(hr)) {
                entry->dispid = id;
                entry->access = 0;
            }
        }
    }
    if (entry->access == -1)
        return DISP_E_MEMBERNOTFOUND;
    *found = entry;
    return S_OK;
}

// One argument into its VARIANT of the argument array the bridge owns.
HRESULT sm_com_arg_to_variant(KslValue *value, VARIANT *v, const ComParamType *param)
{
    VariantInit(v);
    int vt = sm_com_value_vartype(value, param);
    if (vt == 0) {
        v->vt = VT_ERROR;
        v->scode = DISP_E_PARAMNOTFOUND;
        return S_OK;
    }
    v->vt = static_cast<VARTYPE>(vt);
    if (vt & VT_BYREF) {
        void *block = std::calloc(1, sizeof(VARIANT));
        if (!block) {
            v->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
        v->byref = block;
    }
    bool out_only = param && (param->flags & COM_PARAM_OUT) && !(param->flags & COM_PARAM_IN);
    if (out_only) {
        if (vt & VT_ARRAY) {
            SAFEARRAY *array = SafeArrayCreateVector(static_cast<VARTYPE>(vt & VT_TYPEMASK), 1, 0);
            if (!array)
                return E_OUTOFMEMORY;
            std::memcpy(v->byref, &array, sizeof array);
        }
        return S_OK;
    }
    int status = ksl_value_to_variant(value, vt, data_of(v));
    if (status)
        return status == SM_MALLOC ? E_OUTOFMEMORY : E_INVALIDARG;
    // An object's interface is lent by its record: the argument holds a reference of its own.
    if ((vt & VT_TYPEMASK) == VT_DISPATCH && !(vt & VT_ARRAY)) {
        IDispatch *dispatch = (vt & VT_BYREF) ? *static_cast<IDispatch **>(v->byref) : v->pdispVal;
        if (dispatch)
            dispatch->AddRef();
    }
    return S_OK;
}

void com_dispparams_clear(DISPPARAMS *params)
{
    for (UINT i = params->cArgs; i-- > 0;) {
        VARIANT &v = params->rgvarg[i];
        if (v.vt & VT_BYREF) {
            void *block = v.byref;
            if (v.vt == (VT_BYREF | VT_VARIANT)) {
                if (block)
                    VariantClear(static_cast<VARIANT *>(block));
                v.vt = VT_EMPTY;
            } else {
                if (block)
                    std::memcpy(data_of(&v), block, 8);
                else
                    std::memset(data_of(&v), 0, 8);
                v.vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
            }
            VariantClear(&v);
            std::free(block);
        } else {
            VariantClear(&v);
        }
    }
    std::free(params->rgvarg);
    *params = DISPPARAMS{};
}

// The VARIANTs of a step's arguments, the last argument first; typed by the member's
// parameters when it has them. 0, or an HRESULT (the params cleared).
HRESULT build_params(SmComDispatch *wrapper, ComMemberStep &step, int access, DISPPARAMS *params,
                     ComMemberEntry **member)
{
    *params = DISPPARAMS{};
    *member = nullptr;
    std::size_t count = step.args.size();
    if (count == 0)
        return S_OK;
    if (FAILED(find_member(wrapper, step.name, access, member)))
        *member = nullptr; // the invoke that follows fails on it
    params->rgvarg = static_cast<VARIANT *>(std::calloc(count, sizeof(VARIANT)));
    if (!params->rgvarg)
        return E_OUTOFMEMORY;
    const std::vector<ComParamType> *types = *member ? &(*member)->params : nullptr;
    for (std::size_t i = 0; i < count; i++) {
        std::size_t k = count - 1 - i; // declared position
        const ComParamType *param = types && k < types->size() ? &(*types)[k] : nullptr;
        params->cArgs = static_cast<UINT>(i + 1);
        HRESULT hr = sm_com_arg_to_variant(&step.args[k].value, &params->rgvarg[i], param);
        if (FAILED(hr)) {
            com_dispparams_clear(params);
            return hr;
        }
    }
    return S_OK;
}

void sm_com_status_from_excepinfo(HRESULT hr, EXCEPINFO *exception)
{
    int status = hr;
    std::string text;
    bool has_text = false;
    if (hr == DISP_E_EXCEPTION) {
        if (exception->pfnDeferredFillIn)
            exception->pfnDeferredFillIn(exception);
        if (exception->bstrDescription) {
            text = com_to_narrow(exception->bstrDescription, 0);
            has_text = true;
        }
        if (exception->scode)
            status = exception->scode;
    }
    SysFreeString(exception->bstrSource);
    SysFreeString(exception->bstrDescription);
    SysFreeString(exception->bstrHelpFile);
    *exception = EXCEPINFO{};
    sm_com_set_status_text(status, has_text ? text.c_str() : nullptr);
}

// IDispatch::Invoke under the guard: a server that faults answers DISP_E_EXCEPTION with the
// fault as the exception's description (what it had written into the EXCEPINFO is dropped
// unread: a half-made BSTR is not freed).
HRESULT guarded_invoke(IDispatch *dispatch, DISPID id, WORD flags, DISPPARAMS *params, VARIANT *result,
                       EXCEPINFO *exception)
{
    HRESULT hr = E_FAIL;
    UINT bad = 0;
    ComFault fault;
    if (com_guarded([&] { hr = dispatch->Invoke(id, IID_NULL, COM_LOCALE, flags, params, result, exception, &bad); },
                    &fault))
        return hr;
    if (result)
        VariantInit(result); // whatever the server left there is not ours to clear
    return fault_exception(fault, exception);
}

} // namespace

HRESULT com_variant_to_text(SmComDispatch *wrapper, VARIANT *v, std::string *out)
{
    VARIANT *value = v;
    if ((v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN)) && v->ppdispVal) {
        static VARIANT plain;
        plain.vt = static_cast<VARTYPE>(v->vt & ~VT_BYREF);
        plain.pdispVal = *v->ppdispVal;
        value = &plain;
    }
    if (value->vt == VT_NULL) {
        out->clear();
        return S_OK;
    }
    if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) {
        SmComObject *owner = owner_object(wrapper);
        int id = -1;
        if (owner) {
            id = com_wrap_variant(owner, value);
        } else if (wrapper && wrapper->owner) {
            // An ActiveX site's wrapper: the new wrapper is the site's as well.
            AxHookRequest ask{};
            ask.variant = value;
            ask.owner = wrapper->owner;
            id = sm_ax_hook_call(SM_AX_WRAP_VARIANT, &ask);
        }
        if (id < 1)
            return E_NOINTERFACE;
        *out = std::to_string(id);
        return S_OK;
    }
    HRESULT hr = VariantChangeType(v, v, VARIANT_NOVALUEPROP, VT_BSTR);
    if (FAILED(hr))
        return hr;
    const char *narrow = v->bstrVal ? com_to_narrow(v->bstrVal, 0) : "";
    *out = narrow ? narrow : "";
    return S_OK;
}

namespace {

HRESULT invoke_get(SmComDispatch *wrapper, const char *name, DISPPARAMS *params, std::string *out,
                   EXCEPINFO *exception)
{
    if (!wrapper->dispatch)
        return E_NOINTERFACE;
    ComMemberEntry *member = nullptr;
    HRESULT hr = find_member(wrapper, name, 1, &member, exception);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    hr = guarded_invoke(wrapper->dispatch, member->dispid, DISPATCH_PROPERTYGET, params, &result, exception);
    if (SUCCEEDED(hr))
        hr = com_variant_to_text(wrapper, &result, out);
    VariantClear(&result);
    return hr;
}

HRESULT invoke_put(SmComDispatch *wrapper, const char *name, DISPPARAMS *params, const char *value_text,
                   EXCEPINFO *exception)
{
    if (!wrapper->dispatch)
        return E_NOINTERFACE;
    ComMemberEntry *member = nullptr;
    HRESULT hr = find_member(wrapper, name, 2, &member, exception);
    if (FAILED(hr))
        return hr;
    int object_id = 0;
    ComObjectRef ref = com_object_ref(value_text, &object_id);
    if (ref == COM_OBJREF_BAD)
        return E_INVALIDARG;
    KslValue value{};
    ComParamType type{member->vartype, COM_PARAM_IN};
    if (type.vartype == VT_USERDEFINED || type.vartype == 0)
        type.vartype = VT_BSTR;
    if (ref == COM_OBJREF_ID) {
        value.type = KSL_INTEGER;
        value.data.integer = object_id;
        type.vartype = VT_DISPATCH;
    } else {
        const char *text = value_text ? value_text : "";
        if (!ksl_value_reserve(&value, static_cast<int>(std::strlen(text)) + 1))
            return E_OUTOFMEMORY;
        std::strcpy(value.data.text, text);
        value.type = KSL_STRING;
    }
    UINT count = params->cArgs + 1;
    auto *args = static_cast<VARIANT *>(std::calloc(count, sizeof(VARIANT)));
    if (!args) {
        ksl_value_free(&value);
        return E_OUTOFMEMORY;
    }
    for (UINT i = 0; i < params->cArgs; i++)
        args[i + 1] = params->rgvarg[i]; // the step's own, cleared with its DISPPARAMS
    hr = sm_com_arg_to_variant(&value, &args[0], &type);
    ksl_value_free(&value);
    if (SUCCEEDED(hr)) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS put{args, &named, count, 1};
        hr = guarded_invoke(wrapper->dispatch, member->dispid, DISPATCH_PROPERTYPUT, &put, nullptr, exception);
    }
    DISPPARAMS value_only{args, nullptr, 1, 0}; // clears the value and frees the array
    com_dispparams_clear(&value_only);
    return hr;
}

void com_write_back_args(DISPPARAMS *params, std::vector<ComArgNode> &args, const ComMemberEntry *member)
{
    UINT count = params->cArgs;
    for (UINT i = 0; i < count; i++) {
        std::size_t k = count - 1 - i;
        if (k >= args.size() || args[k].value.type != KSL_REFERENCE)
            continue;
        if (member && !member->params.empty() &&
            (k >= member->params.size() || !(member->params[k].flags & COM_PARAM_OUT)))
            continue;
        VARIANT &v = params->rgvarg[i];
        ksl_variant_to_field(v.vt, data_of(&v), args[k].value.data.ref);
    }
}

HRESULT invoke_method(SmComDispatch *wrapper, const char *name, DISPPARAMS *params, std::string *out,
                      std::vector<ComArgNode> &args, EXCEPINFO *exception)
{
    if (!wrapper->dispatch || !name || !*name)
        return E_NOINTERFACE;
    ComMemberEntry *member = nullptr;
    HRESULT hr = find_member(wrapper, name, 3, &member, exception);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    hr = guarded_invoke(wrapper->dispatch, member->dispid, DISPATCH_METHOD, params, &result, exception);
    if (SUCCEEDED(hr)) {
        com_write_back_args(params, args, member);
        hr = com_variant_to_text(wrapper, &result, out);
    }
    VariantClear(&result);
    return hr;
}

void delete_temporary(int &id)
{
    if (id > 0)
        sm_com_obj_destroy(id, 0);
    id = 0;
}

// The wrapper the last step acts on, with that step read into step; null with the status set.
// *temporary: the id of a wrapper made for the path, which the caller deletes after the call.
SmComDispatch *sm_com_resolve_target(ComHookRequest *request, ObjIdNode *node, ComMemberStep &step, int *temporary)
{
    *temporary = 0;
    SmComDispatch *current = nullptr;
    if (node && node->kind == SM_OBJ_COM_DISPATCH)
        current = static_cast<SmComDispatch *>(node->object);
    else if (node && node->kind == SM_OBJ_COM_OBJECT)
        current = static_cast<SmComObject *>(node->object)->first;
    else if (node && node->kind == SM_OBJ_WIDGET) {
        // An ActiveX widget: the main wrapper of the control its container hosts.
        AxHookRequest ask{};
        ask.owner = node->object;
        if (sm_ax_hook_call(SM_AX_GET_FIRST, &ask) == 0)
            current = static_cast<SmComDispatch *>(ask.first);
    }
    if (!current) {
        sm_com_set_status(E_NOINTERFACE);
        return nullptr;
    }
    request->object = nullptr;
    const char *cursor = request->text;
    for (;;) {
        int message = 0;
        const char *where = nullptr;
        ComStepResult read = com_member_step(&cursor, request->args, &step, &message, &where);
        if (read == COM_STEP_BAD_ARG) {
            call_text_error(message, where); // at the statement when KSL runs, else on its own
            delete_temporary(*temporary);
            return nullptr;
        }
        if (read == COM_STEP_SYNTAX) {
            if (sm_com_result() == 0)
                sm_com_set_status(STG_E_INVALIDPARAMETER);
            delete_temporary(*temporary);
            return nullptr;
        }
        if (*cursor != '.')
            return current;
        cursor++;
        DISPPARAMS params;
        ComMemberEntry *member;
        HRESULT hr = build_params(current, step, 1, &params, &member);
        std::string text;
        EXCEPINFO exception{};
        if (SUCCEEDED(hr)) {
            wrapped_new = false;
            hr = invoke_get(current, step.name, &params, &text, &exception);
            com_dispparams_clear(&params);
        }
        com_args_free(step.args);
        delete_temporary(*temporary);
        if (FAILED(hr)) {
            sm_com_status_from_excepinfo(hr, &exception);
            return nullptr;
        }
        ObjIdNode *next = pr_id_lookup(0, std::atoi(text.c_str()));
        if (!next || next->kind != SM_OBJ_COM_DISPATCH) {
            sm_com_set_status(E_NOINTERFACE);
            return nullptr;
        }
        current = static_cast<SmComDispatch *>(next->object);
        // Only a wrapper made for this step is temporary: one the script already holds (the
        // object's own main wrapper, say) stays.
        if (wrapped_new)
            *temporary = current->object_id;
    }
}

} // namespace

int com_wrap_variant(SmComObject *object, VARIANT *value)
{
    IDispatch *dispatch = nullptr;
    if (value->vt == VT_DISPATCH) {
        if (!value->pdispVal)
            return -1;
        dispatch = value->pdispVal;
        dispatch->AddRef();
    } else if (value->vt == VT_UNKNOWN) {
        if (!value->punkVal ||
            FAILED(value->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))))
            return -1;
    } else {
        return -1;
    }
    for (SmComDispatch *wrapper = object->first; wrapper; wrapper = wrapper->next) {
        if (wrapper->dispatch == dispatch && wrapper->object_id > 0) {
            dispatch->Release();
            return wrapper->object_id;
        }
    }
    SmComDispatch *wrapper = com_dispatch_new(&object->head);
    if (!wrapper) {
        dispatch->Release();
        return -1;
    }
    // Second in the list: the main wrapper stays first.
    if (object->first) {
        wrapper->next = object->first->next;
        object->first->next = wrapper;
    } else {
        object->first = wrapper;
    }
    int id = com_dispatch_attach(wrapper, dispatch);
    if (id <= 0) {
        com_dispatch_release(wrapper);
        return -1;
    }
    wrapped_new = true;
    return id;
}

void com_members_free(SmComDispatch *wrapper)
{
    while (ComMemberEntry *entry = wrapper->members) {
        wrapper->members = entry->next;
        delete entry;
    }
}

int sm_com_invoke_member(int operation, ComHookRequest *request)
{
    int access = operation == SM_COM_GET_PROPERTY ? 1 : operation == SM_COM_SET_PROPERTY ? 2 : 3;
    ObjIdNode *node = operation == SM_COM_CALL ? pr_id_lookup(0, request->object_id)
                                               : static_cast<ObjIdNode *>(request->object);
    if (!node) {
        sm_com_set_status(E_INVALIDARG);
        return -1;
    }
    ComMemberStep step{};
    int temporary = 0;
    SmComDispatch *target = sm_com_resolve_target(request, node, step, &temporary);
    if (!target) {
        com_args_free(step.args);
        return -1;
    }
    DISPPARAMS params;
    ComMemberEntry *member;
    HRESULT hr = build_params(target, step, access, &params, &member);
    EXCEPINFO exception{};
    if (SUCCEEDED(hr)) {
        if (access == 1) {
            hr = invoke_get(target, step.name, &params, &result_text, &exception);
        } else if (access == 2) {
            hr = invoke_put(target, step.name, &params, request->value, &exception);
        } else {
            hr = invoke_method(target, step.name, &params, &result_text, step.args, &exception);
        }
        com_dispparams_clear(&params);
    }
    if (SUCCEEDED(hr) && access != 2)
        request->value = result_text.c_str();
    delete_temporary(temporary);
    sm_com_status_from_excepinfo(hr, &exception);
    com_args_free(step.args);
    return FAILED(hr) ? -1 : 0;
}
