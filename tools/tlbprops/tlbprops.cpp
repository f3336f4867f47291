// tlbprops IN.tlb OUT.tlb: IN written again as OUT, every type with its members, names, help
// strings, help contexts, flags and references (to its own types and to imported libraries),
// and every property of a dispatch interface without a help string given "property NAME".
//
// The copy is made member by member through ICreateTypeLib2: all types are created first, so
// that a type may refer to one that comes after it, then filled and laid out.
#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// The step that failed and its COM result. `what` is a bare pointer, so it must outlive the
// unwinding into main's catch; the callers pass string literals.
struct Failure {
    const char *what;
    HRESULT hr;
};

// Turns a failing HRESULT into a thrown Failure. FAILED is true only for negative values, so
// success codes other than S_OK, such as S_FALSE (1), pass.
void check(HRESULT hr, const char *what)
{
    if (FAILED(hr))
        throw Failure{what, hr};
}

// Converts in two calls, the first asking only for the length. The count includes the ending null:
// "a.tlb" gives 6, so the string is made 5 long and the second call's null lands on the string's
// own terminator. A failed conversion gives count 0 and an empty result.
std::wstring wide(const char *text)
{
    int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(count > 0 ? count - 1 : 0, L'\0');
    if (count > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), count);
    return out;
}

// A BSTR that frees itself; empty() for a null or empty one.
struct Text {
    // Passed by address to calls that hand over a new BSTR, so it must not already hold one. A
    // copy of a Text would free the same string twice; keep these as plain locals.
    BSTR value = nullptr;
    ~Text() { SysFreeString(value); }
    bool empty() const { return !value || !*value; }
    // The cast only satisfies the non-const parameter type: the fallback is a literal and must not
    // be written through.
    LPOLESTR get() { return value ? value : const_cast<LPOLESTR>(L""); }
};

// Holds in_ and out_ without owning them, so both must outlive it. It does own the type infos in
// old_ and made_, where index i is the same type in the old and the new library; map_ref depends
// on that match.
class Copier {
public:
    Copier(ITypeLib *in, ICreateTypeLib2 *out) : in_(in), out_(out) {}

    void run()
    {
        TLIBATTR *attr = nullptr;
        check(in_->GetLibAttr(&attr), "GetLibAttr");
        TLIBATTR lib = *attr;
        in_->ReleaseTLibAttr(attr);
        Text name, doc, file;
        DWORD context = 0;
        // Index -1 asks for the documentation of the library itself, not of one of its types.
        check(in_->GetDocumentation(-1, &name.value, &doc.value, &context, &file.value), "library documentation");
        check(out_->SetGuid(lib.guid), "SetGuid");
        check(out_->SetLcid(lib.lcid), "SetLcid");
        check(out_->SetVersion(lib.wMajorVerNum, lib.wMinorVerNum), "SetVersion");
        check(out_->SetName(name.get()), "SetName");
        if (!doc.empty())
            check(out_->SetDocString(doc.get()), "SetDocString");
        if (!file.empty())
            check(out_->SetHelpFileName(file.get()), "SetHelpFileName");
        check(out_->SetHelpContext(context), "SetHelpContext");
        check(out_->SetLibFlags(lib.wLibFlags), "SetLibFlags");

        const UINT count = in_->GetTypeInfoCount();
        for (UINT i = 0; i < count; i++)
            create(i);
        // Filling waits until each type has its counterpart in made_, because members and base
        // types are looked up there by index.
        for (UINT i = 0; i < count; i++)
            fill(i);
        for (ICreateTypeInfo *made : made_)
            check(made->LayOut(), "LayOut");
        // Writes the output file; it has to follow the layout of the types.
        check(out_->SaveAllChanges(), "SaveAllChanges");
    }

    // Also runs when run() throws, so a copy stopped halfway still gives back what it had
    // collected.
    ~Copier()
    {
        for (ITypeInfo *info : old_)
            info->Release();
        for (ICreateTypeInfo *made : made_)
            made->Release();
    }

private:
    void create(UINT i)
    {
        ITypeInfo *info = nullptr;
        check(in_->GetTypeInfo(i, &info), "GetTypeInfo");
        // Stored at once, so that the destructor releases it if a later step throws.
        old_.push_back(info);
        TYPEATTR *attr = nullptr;
        check(info->GetTypeAttr(&attr), "GetTypeAttr");
        TYPEATTR type = *attr;
        info->ReleaseTypeAttr(attr);
        Text name, doc;
        DWORD context = 0;
        check(in_->GetDocumentation(static_cast<INT>(i), &name.value, &doc.value, &context, nullptr),
              "type documentation");
        ICreateTypeInfo *made = nullptr;
        check(out_->CreateTypeInfo(name.get(), type.typekind, &made), "CreateTypeInfo");
        made_.push_back(made);
        check(made->SetGuid(type.guid), "type SetGuid");
        check(made->SetTypeFlags(type.wTypeFlags), "SetTypeFlags");
        if (!doc.empty())
            check(made->SetDocString(doc.get()), "type SetDocString");
        check(made->SetHelpContext(context), "type SetHelpContext");
        check(made->SetVersion(type.wMajorVerNum, type.wMinorVerNum), "type SetVersion");
        if (type.typekind == TKIND_ALIAS) {
            TYPEDESC alias = map(i, type.tdescAlias);
            check(made->SetTypeDescAlias(&alias), "SetTypeDescAlias");
        }
    }

    // The new library's reference for a reference of type i of the old one.
    HREFTYPE map_ref(UINT i, HREFTYPE old)
    {
        ITypeInfo *target = nullptr;
        check(old_[i]->GetRefTypeInfo(old, &target), "GetRefTypeInfo");
        ITypeLib *library = nullptr;
        UINT index = 0;
        HRESULT hr = target->GetContainingTypeLib(&library, &index);
        ITypeInfo *referred = target;
        ITypeInfo *own = nullptr;
        // A type of the input library is replaced by its new counterpart; otherwise the output
        // would import the input library for its own types. A type from another library is passed
        // on as it is and becomes an import.
        if (SUCCEEDED(hr) && library == in_ && index < made_.size()) {
            check(made_[index]->QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(&own)), "own ITypeInfo");
            referred = own;
        }
        if (library)
            library->Release();
        HREFTYPE made = 0;
        // `referred` holds no reference of its own, so target and own are released only after this
        // call, and the result is checked after that.
        hr = made_[i]->AddRefTypeInfo(referred, &made);
        if (own)
            own->Release();
        target->Release();
        check(hr, "AddRefTypeInfo");
        return made;
    }

    // A type description with its references made the new library's; nested parts are kept in
    // nested_ until the copy is done with.
    TYPEDESC map(UINT i, const TYPEDESC &old)
    {
        TYPEDESC out = old;
        if (old.vt == VT_PTR || old.vt == VT_SAFEARRAY) {
            // The inner part is mapped and stored first. A pointer to a pointer to a user type
            // puts the user type in nested_[0] and the inner pointer in nested_[1], and the result
            // points at nested_[1].
            nested_.push_back(map(i, *old.lptdesc));
            out.lptdesc = &nested_.back();
        } else if (old.vt == VT_USERDEFINED) {
            out.hreftype = map_ref(i, old.hreftype);
        } else if (old.vt == VT_CARRAY) {
            throw Failure{"fixed-size array types are not copied", E_NOTIMPL};
        }
        return out;
    }

    void fill(UINT i)
    {
        ITypeInfo *info = old_[i];
        ICreateTypeInfo *made = made_[i];
        TYPEATTR *attr = nullptr;
        check(info->GetTypeAttr(&attr), "GetTypeAttr");
        // Only the counts and the kind are read from this copy below, so the attributes can be
        // released right away.
        TYPEATTR type = *attr;
        info->ReleaseTypeAttr(attr);

        for (UINT j = 0; j < type.cImplTypes; j++) {
            HREFTYPE ref = 0;
            INT flags = 0;
            check(info->GetRefTypeOfImplType(j, &ref), "GetRefTypeOfImplType");
            check(made->AddImplType(j, map_ref(i, ref)), "AddImplType");
            // Only a class's interfaces carry flags (default, source); the writer refuses them on
            // an interface's base.
            if (type.typekind == TKIND_COCLASS) {
                check(info->GetImplTypeFlags(j, &flags), "GetImplTypeFlags");
                check(made->SetImplTypeFlags(j, flags), "SetImplTypeFlags");
            }
        }

        for (UINT k = 0; k < type.cFuncs; k++) {
            FUNCDESC *desc = nullptr;
            check(info->GetFuncDesc(k, &desc), "GetFuncDesc");
            FUNCDESC copy = *desc;
            // The parameters are copied because their types are rewritten, and the array in desc
            // belongs to info.
            std::vector<ELEMDESC> params(desc->lprgelemdescParam, desc->lprgelemdescParam + desc->cParams);
            for (ELEMDESC &param : params)
                param.tdesc = map(i, param.tdesc);
            copy.lprgelemdescParam = params.empty() ? nullptr : params.data();
            copy.elemdescFunc.tdesc = map(i, desc->elemdescFunc.tdesc);
            // The copy still shares desc's other pointers, so desc is released only after this
            // call. The id and parameter count needed later are saved first.
            HRESULT hr = made->AddFuncDesc(k, &copy);
            MEMBERID id = desc->memid;
            SHORT param_count = desc->cParams;
            info->ReleaseFuncDesc(desc);
            check(hr, "AddFuncDesc");

            // One slot for the function's name and one per parameter: 2 parameters make 3 slots.
            // GetNames may fill fewer, and only the `got` filled ones are passed on; the rest stay
            // null.
            std::vector<BSTR> names(static_cast<std::size_t>(param_count) + 1, nullptr);
            UINT got = 0;
            check(info->GetNames(id, names.data(), static_cast<UINT>(names.size()), &got), "function GetNames");
            hr = made->SetFuncAndParamNames(k, names.data(), got);
            for (BSTR name : names)
                SysFreeString(name);
            check(hr, "SetFuncAndParamNames");
            Text doc;
            DWORD context = 0;
            check(info->GetDocumentation(id, nullptr, &doc.value, &context, nullptr), "function documentation");
            if (!doc.empty())
                check(made->SetFuncDocString(k, doc.get()), "SetFuncDocString");
            check(made->SetFuncHelpContext(k, context), "SetFuncHelpContext");
        }

        for (UINT k = 0; k < type.cVars; k++) {
            VARDESC *desc = nullptr;
            check(info->GetVarDesc(k, &desc), "GetVarDesc");
            // A shallow copy: a constant's value is still desc's, so desc must live until
            // AddVarDesc returns.
            VARDESC copy = *desc;
            copy.elemdescVar.tdesc = map(i, desc->elemdescVar.tdesc);
            HRESULT hr = made->AddVarDesc(k, &copy);
            MEMBERID id = desc->memid;
            info->ReleaseVarDesc(desc);
            check(hr, "AddVarDesc");
            Text name, doc;
            DWORD context = 0;
            check(info->GetDocumentation(id, &name.value, &doc.value, &context, nullptr), "variable documentation");
            check(made->SetVarName(k, name.get()), "SetVarName");
            if (!doc.empty()) {
                check(made->SetVarDocString(k, doc.get()), "SetVarDocString");
            } else if (type.typekind == TKIND_DISPATCH) {
                // A variable "Caption" of a dispatch interface without help text gets "property
                // Caption"; an existing help string is kept.
                std::wstring help = L"property " + std::wstring(name.get());
                check(made->SetVarDocString(k, help.data()), "SetVarDocString");
            }
            check(made->SetVarHelpContext(k, context), "SetVarHelpContext");
        }
        // The mapped descriptions have been handed over by now, so the parts they point to can go.
        nested_.clear();
    }

    ITypeLib *in_;
    ICreateTypeLib2 *out_;
    std::vector<ITypeInfo *> old_;
    std::vector<ICreateTypeInfo *> made_;
    // A deque, because growing it at the end leaves its elements in place; a vector could move
    // them and break the lptdesc pointers into it.
    std::deque<TYPEDESC> nested_;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tlbprops IN.tlb OUT.tlb\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "tlbprops: COM cannot start\n");
        return 1;
    }
    const std::wstring in_path = wide(argv[1]);
    const std::wstring out_path = wide(argv[2]);
    DeleteFileW(out_path.c_str()); // the writer makes the file anew
    int status = 0;
    ITypeLib *in = nullptr;
    ICreateTypeLib2 *out = nullptr;
    try {
        // REGKIND_NONE loads the library without registering it on this machine.
        check(LoadTypeLibEx(in_path.c_str(), REGKIND_NONE, &in), "LoadTypeLibEx");
        TLIBATTR *attr = nullptr;
        check(in->GetLibAttr(&attr), "GetLibAttr");
        // The output keeps the input's target system, on which pointer size and so the layout
        // depend.
        SYSKIND kind = attr->syskind;
        in->ReleaseTLibAttr(attr);
        check(CreateTypeLib2(kind, out_path.c_str(), &out), "CreateTypeLib2");
        // The temporary Copier is destroyed at the end of this statement, or while a Failure
        // unwinds, so its type infos go before the two libraries below.
        Copier(in, out).run();
    } catch (const Failure &failure) {
        // A fixed-size array, for example, ends here with E_NOTIMPL, shown as 0x80004001.
        std::fprintf(stderr, "tlbprops: %s: %s failed (0x%08lX)\n", argv[1], failure.what,
                     static_cast<unsigned long>(failure.hr));
        status = 1;
    }
    if (out)
        out->Release();
    if (in)
        in->Release();
    // Removes an incomplete output, after the writer has been released.
    if (status)
        DeleteFileW(out_path.c_str());
    // Comes last, since the COM objects must be released before COM is shut down.
    CoUninitialize();
    return status;
}
