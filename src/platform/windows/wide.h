// UTF-8 text to the UTF-16 of the Win32 calls and back, and the system's text for an error
// code. Invalid UTF-8 comes out with U+FFFD in its place.
#pragma once

#include <string>
#include <string_view>

namespace orvel {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// FormatMessage's text for a Win32 error code, without its line break. Some texts name the file
// they are about as "%1" ("%1 is not a valid Win32 application."): `subject` takes its place.
std::string system_error_text(unsigned long code, std::string_view subject = {});

}  // namespace orvel
