/*
** text.h - small helpers of text both the Linux and the Windows builds
** use: ASCII case and lists.
*/
#ifndef TRAX_COMMON_TEXT_H
#define TRAX_COMMON_TEXT_H

#include <string>
#include <vector>

namespace common {

/* `text` with the ASCII capitals in small letters; other bytes stay. */
std::string lowerText(const std::string& text);

/* The pieces of `text` between the separators `sep`, empty ones included:
** "a::b" gives "a", "" and "b"; an empty text gives one empty piece. */
std::vector<std::string> splitList(const std::string& text, char sep);

} // namespace common

#endif
