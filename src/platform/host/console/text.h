/*
** text.h - small helpers of the host layer's text: ASCII case and lists.
*/
#ifndef TRAX_HOST_CONSOLE_TEXT_H
#define TRAX_HOST_CONSOLE_TEXT_H

#include <string>
#include <vector>

namespace host {

/* `text` with the ASCII capitals in small letters; other bytes stay. */
std::string lowerText(const std::string& text);

/* The pieces of `text` between the separators `sep`, empty ones included:
** "a::b" gives "a", "" and "b"; an empty text gives one empty piece. */
std::vector<std::string> splitList(const std::string& text, char sep);

} // namespace host

#endif
