// The word-processor control's module data that does not need Windows: its two class
// registrations (the control and its property page). The Windows module registers exactly these.
#pragma once

#include <string>

#include "platform/classlib/olectl/olectl_registry.h"

OleControlRegistration wrd_control_registration(const std::string &module_path, const std::string &type_name);
OleClassRegistration wrd_page_registration(const std::string &module_path, const std::string &type_name);
