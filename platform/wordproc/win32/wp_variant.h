// Automation values both ways: a VARIANT as the plain value the stand-in's model and the
// control's operations use (wp_value.h), and back. Texts go through the process code page.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "platform/wordproc/wp_value.h"

std::string wp_narrow(const wchar_t *text, int length = -1);
std::wstring wp_widen(const std::string &text);
// A VARIANT's value; a variant by reference gives the value it refers to, marked by_ref.
WpValue wp_from_variant(const VARIANT &v);
// A value as a VARIANT the caller clears (a by_ref value becomes the inner value alone: the
// caller makes the reference).
void wp_to_variant(const WpValue &value, VARIANT *out);
