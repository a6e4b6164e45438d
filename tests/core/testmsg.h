// A message file for the core's tests: every text names its key, so the
// console output shows which text was printed where.
#pragma once

#include <string>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "lines.h"
#include "messages/catalog.h"

namespace testmsg {

inline std::string helpLines(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += "h00 help " + std::to_string(i + 1) + "\n";
    return s;
}

// m00..m30 read "M00".."M30", e01.. "E01".. (every e entry), the pause prompt is
// "<more>", and `help` help lines follow.
inline std::string file(int help = 3, const std::string& language = "l ENGLISH\n")
{
    std::string s = language + "+yes:Yes\n+no:No\n+error:ERR\n+ok:OK\n";
    char line[16];
    for (int i = 0; i < M_TEXTS; i++) {
        std::snprintf(line, sizeof line, "m%02d M%02d\n", i, i);
        s += line;
    }
    for (int i = 1; i < E_TEXTS; i++) {
        std::snprintf(line, sizeof line, "e%02d E%02d\n", i, i);
        s += line;
    }
    s += "e00 <more>\n";
    return s + helpLines(help);
}

// Installs the file beside the fake program C:\TOOLS\TRAX.EXE.
inline void install(const std::string& content = file())
{
    fake::addDir("C:\\TOOLS");
    fake::setFile("C:\\TOOLS\\TRAX.MSG", content);
}

inline int count(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        n++;
    return n;
}

using trax_test::lines;

}  // namespace testmsg
