/*
** watch.cpp - inotify watches on the parents of checked levels (watch.h).
*/
#include "platform/host/fs/watch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/fs/levels.h"
#include "platform/host/sys.h"

namespace host {

namespace {

/* A name on a drive root's host path, watched in the directory above it. */
struct PathName {
    Level* root;
    std::string name;
};

struct Watch {
    std::vector<Level*> owners;   /* levels open on the watched directory */
    std::vector<Level*> children; /* levels whose names in it it reports */
    std::vector<PathName> path;   /* drive roots whose host path goes through it */
};

struct Watches {
    std::mutex lock;
    int fd = -1;
    int mounts = -1;     /* /proc/self/mountinfo: polled for mounts and unmounts */
    bool opened = false; /* an instance was tried for */
    std::unordered_map<int, Watch> byWd;
    /* Per drive root: the watches on its host path; roots whose path
    ** cannot be watched (they are stat'ed by path each time). */
    std::unordered_map<Level*, std::vector<int>> pathWatches;
    std::vector<Level*> unwatchable;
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
    for (const PathName& p : it->second.path) {
        p.root->nameWatched = false;
        p.root->nameTouched = true;
    }
    for (Level* o : it->second.owners) {
        o->watch = -1;
    }
    watches.byWd.erase(it);
}

/* Events were lost, or something was mounted or unmounted: every level
** and drive root watched is stat'ed at its next check. */
void touchAll()
{
    for (auto& w : watches.byWd) {
        for (Level* c : w.second.children) {
            c->nameTouched = true;
        }
        for (const PathName& p : w.second.path) {
            p.root->nameTouched = true;
        }
    }
}

void takeEvent(const struct inotify_event& ev)
{
    if ((ev.mask & IN_Q_OVERFLOW) != 0) {
        touchAll();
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
    for (const PathName& p : it->second.path) {
        if (p.name == ev.name) {
            p.root->nameTouched = true;
        }
    }
}

/* The watch is given up when nothing uses it any more. */
void releaseIfUnused(int wd)
{
    auto it = watches.byWd.find(wd);
    if (it != watches.byWd.end() && it->second.owners.empty() && it->second.children.empty() &&
        it->second.path.empty()) {
        hostsys::unwatch(watches.fd, wd);
        watches.byWd.erase(it);
    }
}

/* `root`'s host path is no longer watched for it. */
void unwatchPath(Level& root)
{
    auto at = watches.pathWatches.find(&root);
    if (at == watches.pathWatches.end()) {
        return;
    }
    std::vector<int> wds = std::move(at->second);
    watches.pathWatches.erase(at);
    for (int wd : wds) {
        auto it = watches.byWd.find(wd);
        if (it == watches.byWd.end()) {
            continue;
        }
        auto& path = it->second.path;
        path.erase(std::remove_if(path.begin(), path.end(), [&](const PathName& p) { return p.root == &root; }),
                   path.end());
        releaseIfUnused(wd);
    }
}

bool openWatches()
{
    if (!watches.opened) {
        watches.opened = true;
        watches.fd = hostsys::watchOpen();
        if (watches.fd >= 0) {
            watches.mounts = hostsys::openFile("/proc/self/mountinfo", O_RDONLY);
        }
    }
    return watches.fd >= 0;
}

} // namespace

void takeNameEvents()
{
    std::lock_guard<std::mutex> hold(watches.lock);
    if (watches.fd < 0 || watches.byWd.empty()) {
        return;
    }
    /* One call tells whether anything is queued and whether the mount
    ** table changed since the last (the kernel reports a change of it once). */
    struct pollfd ready[2] = {{watches.fd, POLLIN, 0}, {watches.mounts, POLLPRI, 0}};
    if (hostsys::pollFds(ready, watches.mounts >= 0 ? 2 : 1, 0) <= 0) {
        return; /* nothing queued */
    }
    if ((ready[1].revents & (POLLPRI | POLLERR)) != 0) {
        touchAll();
    }
    if ((ready[0].revents & POLLIN) == 0) {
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
    if (!openWatches()) {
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

bool watchPathTo(Level& root)
{
    std::lock_guard<std::mutex> hold(watches.lock);
    if (root.parent != nullptr || root.fd < 0 ||
        std::find(watches.unwatchable.begin(), watches.unwatchable.end(), &root) != watches.unwatchable.end()) {
        return false;
    }
    unwatchPath(root);
    root.nameWatched = false;
    root.nameTouched = false;
    const std::string& path = root.hostPath;
    bool plain = openWatches() && watches.mounts >= 0 && !path.empty() && path[0] == '/';
    std::vector<std::string> names;
    for (size_t at = 1; plain && at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string name = path.substr(at, end - at);
        plain = name != "." && name != "..";
        if (!name.empty()) {
            names.push_back(name);
        }
        at = end + 1;
    }
    /* From "/" down: each directory is watched before the next name is
    ** looked up in it, so a change of any name after its lookup is
    ** reported; a link on the way is no plain path (it is stat'ed by path). */
    int fd = plain ? hostsys::openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY) : -1;
    std::vector<int>& wds = watches.pathWatches[&root];
    bool watched = fd >= 0;
    for (size_t k = 0; watched && k < names.size(); k++) {
        int wd = hostsys::watchDirectory(watches.fd, fd, NAME_EVENTS);
        watched = wd >= 0;
        if (watched) {
            wds.push_back(wd);
            watches.byWd[wd].path.push_back(PathName{&root, names[k]});
            int next = hostsys::openAt(fd, names[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
            hostsys::closeFd(fd);
            fd = next;
            watched = fd >= 0;
        }
    }
    struct stat st;
    bool same = watched && hostsys::statFd(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == root.dev &&
                st.st_ino == root.ino;
    if (fd >= 0) {
        hostsys::closeFd(fd);
    }
    if (!same) {
        watches.unwatchable.push_back(&root);
        unwatchPath(root);
        return false;
    }
    root.nameWatched = true;
    return true;
}

void forgetWatches(Level& level)
{
    std::lock_guard<std::mutex> hold(watches.lock);
    unwatchPath(level);
    watches.unwatchable.erase(std::remove(watches.unwatchable.begin(), watches.unwatchable.end(), &level),
                              watches.unwatchable.end());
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
    watches.pathWatches.clear();
    watches.unwatchable.clear();
    /* The next watch opens an instance afresh, and the mount table of the
    ** mount namespace the process is in then. */
    if (watches.fd >= 0) {
        hostsys::closeFd(watches.fd);
    }
    if (watches.mounts >= 0) {
        hostsys::closeFd(watches.mounts);
    }
    watches.fd = -1;
    watches.mounts = -1;
    watches.opened = false;
}

} // namespace host
