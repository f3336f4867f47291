// The template selection dialog: a report list view with one column, the template picture
// (bitmap 203) as every item's image, the folder's "*.dot" files without their extension.
#include "controls/wrdgate/win32/wrd_template_dlg.h"

#include <commctrl.h>

#include "controls/wrdgate/wrd_ids.h"

namespace {

// Runs a modal dialog in which the user picks a template by name. The run function keeps a
// TemplateDialog on its stack and passes its address to dialog_proc, which stores it in the
// dialog's user data; fill_list reads the folder from it and confirm writes the choice back. OK
// and a double click both lead to confirm. Because selected starts empty and only confirm sets it,
// an empty result covers both cancelling and a dialog that could not be shown.
struct TemplateDialog {
    HINSTANCE module;
    std::string folder; // ends with "\"
    std::string selected;
};

void fill_list(HWND dialog, TemplateDialog &state)
{
    HWND list = GetDlgItem(dialog, IDC_WRD_TEMPLATE_LIST);
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = 400;
    column.pszText = const_cast<char *>("Template");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // The list view owns the image list (it does not share it) and destroys it with itself.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 0, 1);
    HBITMAP picture = LoadBitmapA(state.module, MAKEINTRESOURCEA(IDB_WRD_TEMPLATE));
    if (images && picture)
        ImageList_AddMasked(images, picture, RGB(0, 0, 0));
    // The image list has its own copy of the picture, so the bitmap can go.
    if (picture)
        DeleteObject(picture);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((state.folder + "*.dot").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        // In a do-while, continue jumps to the condition, so a folder named like a template is
        // skipped and the search still moves on.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // Cuts the four characters of the extension: "letter.dot" has 10 and leaves "letter",
        // while a bare ".dot" leaves an empty name.
        name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = 0;
        item.iImage = 0;
        item.pszText = name.data();
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void confirm(HWND dialog, TemplateDialog &state)
{
    HWND list = GetDlgItem(dialog, IDC_WRD_TEMPLATE_LIST);
    const int index = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // No selection gives -1: the user is told and the dialog stays open.
    if (index < 0) {
        MessageBoxA(dialog, "Please select a template.", "Select Template", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    char text[MAX_PATH] = "";
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    state.selected = text;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null until WM_INITDIALOG has stored it, and a dialog gets messages before that one; hence
    // the tests of state below.
    auto *state = reinterpret_cast<TemplateDialog *>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        fill_list(dialog, *reinterpret_cast<TemplateDialog *>(lparam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK && state) {
            confirm(dialog, *state);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header->idFrom == IDC_WRD_TEMPLATE_LIST && header->code == NM_DBLCLK && state) {
            confirm(dialog, *state);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

} // namespace

std::string wrd_template_dialog_run(HINSTANCE module, const std::string &folder, HWND owner)
{
    // The list view class must be registered before the dialog is created, or creation fails for
    // want of it.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    TemplateDialog state{module, folder, {}};
    // fill_list appends its pattern directly, so "C:\tpl" must become "C:\tpl\" to give
    // "C:\tpl\*.dot".
    if (state.folder.empty() || (state.folder.back() != '\\' && state.folder.back() != '/'))
        state.folder += '\\';
    DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_WRD_TEMPLATES), owner, dialog_proc, reinterpret_cast<LPARAM>(&state));
    return state.selected;
}
