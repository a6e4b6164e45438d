// Test helper shared by the core and end-to-end tests.
#pragma once

#include <string>

namespace trax_test {

// The console without the walk's spinner and the wipe that follows it.
inline std::string lines(std::string out)
{
    for (size_t at = 0; (at = out.find(":[", at)) != std::string::npos;) {
        if (at == 0 || out.size() < at + 5 || out[at + 4] != '\r') {
            at++;
            continue;
        }
        out.erase(at - 1, 6);
        at = at > 1 ? at - 1 : 0;
    }
    // The wipe of the spinner's line; the pause prompt's wipe is blanks too,
    // but longer, so only a run of six after something else counts.
    for (size_t at = 0; (at = out.find("      \r", at)) != std::string::npos;) {
        if (at > 0 && out[at - 1] == ' ') {
            at += 7;
        } else {
            out.erase(at, 7);
        }
    }
    return out;
}

}  // namespace trax_test
