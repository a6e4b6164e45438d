/*
** cp437.cpp - the console's encoding: whether its characters go to the
** terminal as UTF-8 (the table itself is in platform/common/cp437.cpp).
*/
#include "platform/host/console/cp437.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace host {

static ConsoleEncoding encoding = ENCODING_FROM_LOCALE;

void setConsoleEncoding(ConsoleEncoding e) { encoding = e; }

/* true when the locale the environment names for characters (the first of
** LC_ALL, LC_CTYPE and LANG that is set) is a UTF-8 one: "de_DE.UTF-8",
** "en_US.utf8". */
static bool environmentNamesUtf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != 0) {
            const char* dot = strchr(value, '.');
            return dot != nullptr &&
                   (strncasecmp(dot + 1, "UTF-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0);
        }
    }
    return false;
}

bool consoleUsesUtf8()
{
    if (encoding == ENCODING_FROM_LOCALE) {
        const char* set = nl_langinfo(CODESET);
        if (set != nullptr && strcmp(set, "UTF-8") == 0) {
            return true;
        }
        /* A UTF-8 locale the machine has not generated (de_DE.UTF-8 on a
        ** system with only C.UTF-8) leaves the C locale in place; the
        ** terminal still speaks UTF-8. */
        const char* current = setlocale(LC_CTYPE, nullptr);
        bool fellBack = current == nullptr || strcmp(current, "C") == 0 || strcmp(current, "POSIX") == 0;
        return fellBack && environmentNamesUtf8();
    }
    return encoding == ENCODING_UTF8;
}

} // namespace host
