// Script functions of the layer beyond the window access, DDE and file-box ones: a picture file
// as an OLE picture object for COM controls (sm_com_load_picture) and the screen print
// (sm_mw_PrintScreen).
#include "mswin/win32/wc_win32.h"

#include <ole2.h>
#include <olectl.h>

#include "vnt/sm_comhook.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_install.h"

namespace {

// Only the first two of the script's four arguments are used.
int script_print_screen(int what, int dialog, int, int) { return sm_mw_PrintScreen(what, dialog); }

} // namespace

extern "C" {

int sm_com_load_picture(const char *name, int width, int height)
{
    HBITMAP bitmap = wc_bitmap_create_sized(width, height, name);
    if (!bitmap) {
        sm_com_set_status(DISP_E_PARAMNOTFOUND);
        return -4;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    description.bmp.hpal = nullptr;
    IDispatch *picture = nullptr;
    const HRESULT made = OleCreatePictureIndirect(&description, IID_IDispatch, TRUE, reinterpret_cast<void **>(&picture));
    if (FAILED(made) || !picture) {
        DeleteObject(bitmap);
        sm_com_set_status(static_cast<int>(made));
        return -2;
    }
    int object_id = 0;
    const int wrapped = sm_com_obj_wrap(picture, &object_id);
    // The wrapper holds its own reference; ours goes either way.
    picture->Release();
    if (wrapped != 0) {
        sm_com_set_status(wrapped);
        return -2;
    }
    sm_com_set_status(0);
    return object_id;
}

void wc_layer_functions_install(void)
{
    static const FuncEntry functions[] = {
        {"sm_com_load_picture(s,i,i)", SM_FUNC(sm_com_load_picture), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
        {"sm_mw_PrintScreen(i,i,i,i)", SM_FUNC(script_print_screen), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
    };
    int count = static_cast<int>(sizeof functions / sizeof functions[0]);
    sm_install(SM_LIST_PROTO, functions, &count);
}

} // extern "C"
