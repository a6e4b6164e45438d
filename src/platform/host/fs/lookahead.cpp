/*
** lookahead.cpp - looking at many entries of one directory (lookahead.h).
**
** Sections
**   1. One look
**   2. lookInTurn
*/
#include "platform/host/fs/lookahead.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>


#include "platform/host/fs/attributes.h"
#include "platform/host/sys.h"

namespace host {

/* ======================================================= 1. One look */

static void lookAtItem(int dirFd, LookItem* item)
{
    int r = hostsys::statAt(dirFd, item->name, &item->st, item->follow);
    item->statError = r == 0 ? 0 : errno;
    item->valueSize = -1;
    item->valueError = 0;
    if (r == 0 && item->wantValue) {
        ssize_t n = readAttributeValue(dirFd, item->name, item->follow, item->value, sizeof item->value);
        item->valueSize = n;
        item->valueError = n < 0 ? errno : 0;
    }
}

/* ======================================================= 2. lookInTurn */

void lookInTurn(int dirFd, LookItem* items, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        lookAtItem(dirFd, &items[i]);
    }
}

} // namespace host
