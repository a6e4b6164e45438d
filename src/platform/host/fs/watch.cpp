/*
** watch.cpp - inotify watches on the parents of checked levels (watch.h).
*/
#include "platform/host/fs/watch.h"

#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/host/fs/levels.h"
#include "platform/host/sys.h"

namespace host {

namespace {

struct Watch {
    std::vector<Level*> owners;   /* levels open on the watched directory */
    std::vector<Level*> children; /* levels whose names in it it reports */
};

struct Watches {
    std::mutex lock;
    int fd = -1;
    bool opened = false; /* an instance was tried for */
    std::unordered_map<int, Watch> byWd;
};

Watches& watches = *new Watches(); /* never destroyed: levels may go at exit */

/* What changes the entry of a name: a move away or in, a removal. */
const uint32_t NAME_EVENTS = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR;

void erase(std::vector<Level*>& v, Level* l)
{
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}

/* The watch is gone (its directory removed or unmounted): its children
** are stat'ed at their next check and watched anew. */
void dropWatch(std::unordered_map<int, Watch>::iterator it)
{
    for (Level* c : it->second.children) {
        c->nameWatched = false;
        c->nameTouched = true;
    }
    for (Level* o : it->second.owners) {
        o->watch = -1;
    }
    watches.byWd.erase(it);
}

void takeEvent(const struct inotify_event& ev)
{
    if ((ev.mask & IN_Q_OVERFLOW) != 0) {
        for (auto& w : watches.byWd) {
            for (Level* c : w.second.children) {
                c->nameTouched = true;
            }
        }
        return;
    }
    auto it = watches.byWd.find(ev.wd);
    if (it == watches.byWd.end()) {
        return;
    }
    if ((ev.mask & IN_IGNORED) != 0) {
        dropWatch(it);
        return;
    }
    if (ev.len == 0) {
        return;
    }
    for (Level* c : it->second.children) {
        if (c->hostName == ev.name) {
            c->nameTouched = true;
        }
    }
}

} // namespace

void takeNameEvents()
{
    std::lock_guard<std::mutex> hold(watches.lock);
    if (watches.fd < 0 || watches.byWd.empty()) {
        return;
    }
    const size_t LARGEST = sizeof(struct inotify_event) + NAME_MAX + 1;
    alignas(struct inotify_event) char buf[16 * 1024];
    for (;;) {
        ssize_t n = hostsys::readWatchEvents(watches.fd, buf, sizeof buf);
        if (n <= 0) {
            return; /* nothing queued (EAGAIN) */
        }
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            takeEvent(*ev);
        }
        if (static_cast<size_t>(n) + LARGEST <= sizeof buf) {
            return; /* the next event would have fit: the queue is empty */
        }
    }
}

bool nameStillHolds(const Level& level)
{
    std::lock_guard<std::mutex> hold(watches.lock);
    return level.nameWatched && !level.nameTouched;
}

void watchNameFrom(Level& level)
{
    std::lock_guard<std::mutex> hold(watches.lock);
    level.nameTouched = false;
    Level* parent = level.parent.get();
    if (level.nameWatched || parent == nullptr || parent->fd < 0) {
        return;
    }
    if (!watches.opened) {
        watches.opened = true;
        watches.fd = hostsys::watchOpen();
    }
    if (watches.fd < 0) {
        return;
    }
    if (parent->watch < 0) {
        int wd = hostsys::watchDirectory(watches.fd, parent->fd, NAME_EVENTS);
        if (wd < 0) {
            return; /* the limit, or no /proc: this name is stat'ed each time */
        }
        parent->watch = wd;
        watches.byWd[wd].owners.push_back(parent);
    }
    auto it = watches.byWd.find(parent->watch);
    if (it == watches.byWd.end()) {
        return;
    }
    it->second.children.push_back(&level);
    level.nameWatched = true;
}

void forgetWatches(Level& level)
{
    std::lock_guard<std::mutex> hold(watches.lock);
    if (level.nameWatched && level.parent != nullptr && level.parent->watch >= 0) {
        auto it = watches.byWd.find(level.parent->watch);
        if (it != watches.byWd.end()) {
            erase(it->second.children, &level);
        }
    }
    level.nameWatched = false;
    if (level.watch < 0) {
        return;
    }
    auto it = watches.byWd.find(level.watch);
    level.watch = -1;
    if (it == watches.byWd.end()) {
        return;
    }
    erase(it->second.owners, &level);
    if (it->second.owners.empty()) {
        hostsys::unwatch(watches.fd, it->first);
        dropWatch(it);
    }
}

void forgetAllWatches()
{
    std::lock_guard<std::mutex> hold(watches.lock);
    while (!watches.byWd.empty()) {
        auto it = watches.byWd.begin();
        hostsys::unwatch(watches.fd, it->first);
        dropWatch(it);
    }
}

} // namespace host
