// The word-processor control's services in their Win32 form: the application message box with
// the module's caption, the file system, the template dialog from the module's resources, and
// ADO's Connection and Recordset through their vtable interfaces (wrd_ado_win32.cpp).
#pragma once

#include <windows.h>

#include "controls/wrdgate/wrd_services.h"

// The caption of the control's message boxes: the module's name.
extern const char kWrdCaption[];

class WrdServicesWin32 : public WrdServices {
public:
    explicit WrdServicesWin32(HINSTANCE module) : module_(module) {}
    void message_box(const std::string &text) override;
    bool is_file(const std::string &path) override;
    std::string choose_template(const std::string &folder) override;
    std::unique_ptr<WrdAdoConnection> ado_connect(const std::string &connection_string) override;

private:
    HINSTANCE module_;
};
