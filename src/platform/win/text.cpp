/*
** text.cpp - text in UTF-16 (what Windows takes), UTF-8 (what the alias
** hash reads, as on Linux) and code page 437 (what the core speaks).
*/
#include <windows.h>

#include "platform/common/cp437.h"
#include "platform/win/win.h"

namespace win {

std::string utf8Of(const std::wstring& wide)
{
    if (wide.empty()) {
        return std::string();
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                            nullptr);
    }
    return out;
}

std::wstring wideOfUtf8(const std::string& utf8)
{
    if (utf8.empty()) {
        return std::wstring();
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    }
    return out;
}

std::wstring wideOfCp437(const char* text, size_t n)
{
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        out.push_back(static_cast<wchar_t>(common::cp437ToUnicode(static_cast<unsigned char>(text[i]))));
    }
    return out;
}

std::wstring wideOfCp437(const std::string& text) { return wideOfCp437(text.data(), text.size()); }

std::string cp437OfWide(const std::wstring& wide, char missing)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); i++) {
        uint32_t u = static_cast<uint16_t>(wide[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size()) {
            i++; /* a character past the 16-bit range: none in code page 437 */
            out.push_back(missing);
            continue;
        }
        int c = common::cp437FromUnicode(u);
        out.push_back(c < 0 ? missing : static_cast<char>(c));
    }
    return out;
}

} // namespace win
