/*
** readahead.cpp - reading the directories a walk will enter next on helper
** threads (readahead.h).
**
** Sections
**   1. What is kept
**   2. Reading one directory (on a helper)
**   3. The helpers
**   4. What the walk asks
*/
#include "platform/host/fs/readahead.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/fs/attributes.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/lookahead.h"
#include "platform/host/sys.h"

namespace host {

/* ======================================================= 1. What is kept */

namespace {

typedef std::vector<uint32_t> WalkKey; /* positions from the root: walk order */

/* A directory to read: reached from a held level through host names. */
struct Task {
    LevelRef anchor;
    std::vector<std::string> names;
    std::string hostPath;
    int depth = 0; /* below the level the walk listed */
    uint64_t generation = 0;
};

/* What a helper read of one directory. */
struct Reading {
    WalkKey key;
    struct timespec changeTime;
    struct timespec readTime;
    time_t modified = 0;
    std::vector<Entry> entries;
    NameContests contested;
};

struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator<(const Identity& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

/* Directories and entries kept ahead of the walk, at most. */
const size_t AHEAD_DIRS = 1000;
const size_t AHEAD_ENTRIES = 50000;
/* Directories waiting to be read, at most; the farthest in walk order
** give way. */
const size_t QUEUE_MAX = 4096;
/* How far below a level the walk listed the helpers go by themselves: each
** level further costs one more open on the way down. */
const int EXPAND_DEPTH = 2;
/* A directory of this size or less is read by the walk rather than waited
** for while a helper reads it. */
const off_t SMALL_DIRECTORY_BYTES = 4096;
/* Directories the walk lists that hold fewer entries than this on average
** are not read ahead. */
const size_t SMALL_DIRECTORY_ENTRIES = 16;
/* Next siblings of a listed level that are handed out with it. */
const uint32_t SIBLINGS_AHEAD = 64;

struct State {
    std::mutex lock;
    std::condition_variable work; /* a task came, or room */
    std::condition_variable done; /* a reading ended */
    std::map<WalkKey, Task> queue;
    std::set<WalkKey> reading;
    std::set<WalkKey> known;      /* queued, being read, or read */
    std::map<Identity, Reading> kept;
    std::map<WalkKey, Identity> keptInOrder; /* the same, in walk order */
    size_t keptEntries = 0;
    int walkWaiting = 0;          /* the walk waits for a reading to end */
    unsigned idle = 0;            /* helpers waiting for work */
    uint64_t listedDirs = 0;      /* directories the walk listed, and their entries */
    uint64_t listedEntries = 0;
    WalkKey walkAt;               /* the walk's place */
    uint64_t generation = 1;
    std::vector<LevelRef> retired; /* anchors to let go on the walk's thread */
    bool tried = false;
    bool givenUp = false;         /* nothing more is read ahead in this run */
    unsigned helpers = 0;
};

/* Never destroyed: helper threads may outlive main. */
State& state()
{
    static State& s = *new State();
    return s;
}

/* Lets go of a task's anchor on the walk's thread, where levels end. */
void retire(State& s, Task&& task)
{
    if (task.anchor != nullptr) {
        s.retired.push_back(std::move(task.anchor));
    }
}

/* Forgets one reading; it goes to `out` when given. */
void dropKept(State& s, std::map<Identity, Reading>::iterator it, Reading* out = nullptr)
{
    s.keptEntries -= it->second.entries.size();
    auto inOrder = s.keptInOrder.find(it->second.key);
    if (inOrder != s.keptInOrder.end() && inOrder->second.dev == it->first.dev &&
        inOrder->second.ino == it->first.ino) {
        s.keptInOrder.erase(inOrder);
    }
    if (out != nullptr) {
        *out = std::move(it->second);
    }
    s.kept.erase(it);
}

/* Drops what lies behind the walk: it will never be asked for. */
void dropBehind(State& s)
{
    auto end = s.keptInOrder.lower_bound(s.walkAt);
    for (auto it = s.keptInOrder.begin(); it != end;) {
        auto found = s.kept.find(it->second);
        it = s.keptInOrder.erase(it);
        if (found != s.kept.end()) {
            s.keptEntries -= found->second.entries.size();
            s.kept.erase(found);
        }
    }
    s.known.erase(s.known.begin(), s.known.lower_bound(s.walkAt));
}

bool roomAhead(const State& s)
{
    return !s.givenUp && s.kept.size() + s.reading.size() < AHEAD_DIRS && s.keptEntries < AHEAD_ENTRIES;
}

/* Wakes as many waiting helpers as there is work for them. */
void wake(State& s)
{
    size_t work = std::min<size_t>(s.queue.size(), s.idle);
    if (!roomAhead(s)) {
        work = 0;
    }
    if (work >= s.idle && work > 1) {
        s.work.notify_all();
        return;
    }
    for (size_t i = 0; i < work; i++) {
        s.work.notify_one();
    }
}

void enqueue(State& s, const WalkKey& key, Task&& task)
{
    if (s.known.count(key) != 0) {
        /* Already waiting: reached from a nearer level it is opened sooner. */
        auto queued = s.queue.find(key);
        if (queued != s.queue.end() && task.names.size() < queued->second.names.size()) {
            std::swap(queued->second, task);
        }
        retire(s, std::move(task));
        return;
    }
    if (s.queue.size() >= QUEUE_MAX) {
        auto last = std::prev(s.queue.end());
        if (!(key < last->first)) {
            retire(s, std::move(task));
            return;
        }
        s.known.erase(last->first);
        retire(s, std::move(last->second));
        s.queue.erase(last);
    }
    s.known.insert(key);
    s.queue.emplace(key, std::move(task));
}

} // namespace

/* ======================================================= 2. Reading one directory */

/* Reads the directory a task names; false when it cannot be read. */
static bool readDirectory(const Task& task, Reading* out, dev_t* dev, ino_t* ino)
{
    int fd = task.anchor->fd;
    int own = -1;
    /* The descriptor is given back whatever happens, out of memory too. */
    struct CloseOwn {
        int& fd;
        ~CloseOwn()
        {
            if (fd >= 0) {
                hostsys::closeFd(fd);
            }
        }
    } closeOwn{own};
    for (const std::string& name : task.names) {
        int next = hostsys::openAt(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
        if (own >= 0) {
            hostsys::closeFd(own);
            own = -1;
        }
        if (next < 0) {
            return false;
        }
        fd = own = next;
    }
    struct stat st;
    bool fine = hostsys::statFd(fd, &st) == 0;
    if (fine) {
        *dev = st.st_dev;
        *ino = st.st_ino;
        out->changeTime = st.st_ctim;
        out->modified = st.st_mtime;
        hostsys::coarseClockNow(&out->readTime);
        fine = readNames(fd, task.hostPath, false, &out->entries);
        if (fine) {
            nameEntries(out->entries, &out->contested);
        }
    }
    if (fine && !out->entries.empty()) {
        std::vector<LookItem> items;
        std::vector<size_t> files;
        for (size_t i = 0; i < out->entries.size(); i++) {
            if (out->entries[i].kind == EntryKind::File) {
                LookItem item;
                item.name = out->entries[i].hostName.c_str();
                item.follow = out->entries[i].link;
                item.wantAttributes = false;
                items.push_back(item);
                files.push_back(i);
            }
        }
        lookInTurn(fd, items.data(), items.size());
        for (size_t k = 0; k < items.size(); k++) {
            bool gone = false;
            entryFromLook(fd, out->entries[files[k]], items[k], &gone);
            out->entries[files[k]].gone = gone;
        }
    }
    return fine;
}

/* ======================================================= 3. The helpers */

/* What a helper found below the directory it read: its subdirectories, to
** read in turn while they are near. */
static void expand(State& s, const WalkKey& key, const Task& task, const Reading& r)
{
    if (task.depth >= EXPAND_DEPTH) {
        return;
    }
    uint32_t position = 0;
    for (const Entry& e : r.entries) {
        if (e.kind != EntryKind::Directory) {
            continue;
        }
        if (!e.gone) {
            Task child;
            child.anchor = task.anchor;
            child.names = task.names;
            child.names.push_back(e.hostName);
            child.hostPath = joinHost(task.hostPath, e.hostName);
            child.depth = task.depth + 1;
            child.generation = task.generation;
            WalkKey childKey = key;
            childKey.push_back(position);
            enqueue(s, childKey, std::move(child));
        }
        position++;
    }
}

static void helperLoop()
{
    hostsys::markHelperThread();
    State& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        s.idle++;
        s.work.wait(guard, [&] { return !s.queue.empty() && roomAhead(s); });
        s.idle--;
        auto first = s.queue.begin();
        WalkKey key = first->first;
        Task task = std::move(first->second);
        s.queue.erase(first);
        if (key < s.walkAt) {
            retire(s, std::move(task)); /* the walk is past it */
            continue;
        }
        s.reading.insert(key);
        guard.unlock();

        Reading r;
        r.key = key;
        dev_t dev = 0;
        ino_t ino = 0;
        bool fine = false;
        try {
            fine = readDirectory(task, &r, &dev, &ino);
        } catch (const std::bad_alloc&) {
            r = Reading(); /* no memory for it: the walk reads it itself */
        }

        guard.lock();
        s.reading.erase(key);
        if (fine && task.generation == s.generation && !(key < s.walkAt)) {
            try {
                expand(s, key, task, r);
                auto old = s.kept.find(Identity{dev, ino});
                if (old != s.kept.end()) {
                    dropKept(s, old);
                }
                size_t entries = r.entries.size();
                s.keptInOrder[key] = Identity{dev, ino};
                s.kept.emplace(Identity{dev, ino}, std::move(r));
                s.keptEntries += entries;
            } catch (const std::bad_alloc&) {
                s.keptInOrder.erase(key); /* kept only whole, or not at all */
            }
        }
        retire(s, std::move(task));
        if (s.walkWaiting > 0) {
            s.done.notify_all();
        }
    }
}

/* Starts the helpers the first time they are wanted; false when there are
** none. */
static bool helpersRunning(State& s)
{
    if (!s.tried) {
        s.tried = true;
        unsigned count = helperCount();
        for (unsigned i = 0; i < count; i++) {
            try {
                std::thread(helperLoop).detach();
                s.helpers++;
            } catch (const std::system_error&) {
                break; /* no more threads: fewer helpers, or none */
            }
        }
    }
    return s.helpers > 0;
}

/* ======================================================= 4. What the walk asks */

/* The task that reads subdirectory `position` of `parent`. */
static bool childTask(const Level& parent, uint32_t position, uint64_t generation, Task* out, WalkKey* key)
{
    if (position >= parent.subdirs.size()) {
        return false;
    }
    const Entry& e = parent.entries[parent.subdirs[position]];
    out->anchor = std::const_pointer_cast<Level>(parent.shared_from_this());
    out->names = {e.hostName};
    out->hostPath = entryHostPath(parent, e.hostName);
    out->depth = 0;
    out->generation = generation;
    *key = parent.order;
    key->push_back(position);
    return true;
}

void readAheadBelow(const Level& level)
{
    State& s = state();
    std::vector<LevelRef> letGo;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.givenUp) {
            return;
        }
        /* Where the directories are small, the walk reads one sooner than a
        ** helper can hand it over: nothing is read ahead (and no helper
        ** started) while those listed so far hold few entries on average. */
        s.listedDirs++;
        s.listedEntries += level.entries.size();
        if (s.listedEntries < SMALL_DIRECTORY_ENTRIES * s.listedDirs) {
            for (auto& q : s.queue) {
                s.known.erase(q.first);
                retire(s, std::move(q.second));
            }
            s.queue.clear();
            letGo.swap(s.retired);
            return;
        }
        if (!helpersRunning(s) || level.detached) {
            return;
        }
        for (uint32_t i = 0; i < level.subdirs.size() && s.queue.size() < QUEUE_MAX; i++) {
            Task task;
            WalkKey key;
            if (childTask(level, i, s.generation, &task, &key)) {
                enqueue(s, key, std::move(task));
            }
        }
        /* The next siblings, should they have given way in the queue. */
        if (level.parent != nullptr && !level.order.empty()) {
            uint32_t at = level.order.back();
            for (uint32_t i = at + 1; i <= at + SIBLINGS_AHEAD; i++) {
                Task task;
                WalkKey key;
                if (childTask(*level.parent, i, s.generation, &task, &key)) {
                    enqueue(s, key, std::move(task));
                }
            }
        }
        letGo.swap(s.retired);
        wake(s);
    }
}

bool takeReadAhead(Level& level)
{
    State& s = state();
    std::vector<LevelRef> letGo;
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.tried || s.helpers == 0 || s.givenUp) {
        return false;
    }
    if (!level.order.empty() && s.walkAt < level.order) {
        s.walkAt = level.order;
        if (!roomAhead(s)) {
            dropBehind(s);
            wake(s);
        }
    }
    /* A helper reading this very directory now will be done soon; a small
    ** directory is read again sooner than waited for. */
    if (!level.order.empty() && level.bytes > SMALL_DIRECTORY_BYTES && s.reading.count(level.order) != 0) {
        s.walkWaiting++;
        s.done.wait(guard, [&] { return s.reading.count(level.order) == 0; });
        s.walkWaiting--;
    }
    letGo.swap(s.retired);
    auto found = s.kept.find(Identity{level.dev, level.ino});
    if (found == s.kept.end()) {
        s.queue.erase(level.order); /* the walk reads it itself */
        return false;
    }
    Reading r;
    dropKept(s, found, &r);
    wake(s); /* room for more */
    guard.unlock();
    if (r.changeTime.tv_sec != level.openedChange.tv_sec || r.changeTime.tv_nsec != level.openedChange.tv_nsec ||
        !beforeTick(level.coarseTimes, r.changeTime, r.readTime)) {
        return false; /* changed since, or maybe within the tick of the read */
    }
    r.entries.erase(std::remove_if(r.entries.begin(), r.entries.end(), [](const Entry& e) { return e.gone; }),
                    r.entries.end());
    takeNaming(level, std::move(r.entries), std::move(r.contested));
    level.changeTime = r.changeTime;
    level.readTime = r.readTime;
    level.listed = true;
    for (const Entry& e : level.entries) {
        if (e.look == Look::Seen) {
            hostsys::lookedAt(level.fd, e.hostName.c_str(), e.kind == EntryKind::Directory);
        }
    }
    return true;
}

void forgetReadAhead(dev_t dev, ino_t ino)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto found = s.kept.find(Identity{dev, ino});
    if (found != s.kept.end()) {
        dropKept(s, found);
    }
}

/* Under the lock: a new generation, so that no read under way keeps what
** it finds, with nothing kept and every queued read retired. */
static void forgetKeptAndQueued(State& s)
{
    s.generation++;
    s.kept.clear();
    s.keptInOrder.clear();
    s.keptEntries = 0;
    for (auto& q : s.queue) {
        retire(s, std::move(q.second));
    }
    s.queue.clear();
}

void dropReadAhead()
{
    State& s = state();
    std::vector<LevelRef> letGo;
    std::lock_guard<std::mutex> guard(s.lock);
    forgetKeptAndQueued(s);
    s.known = s.reading;
    letGo.swap(s.retired);
}

void giveUpReadAhead()
{
    State& s = state();
    std::vector<LevelRef> letGo;
    std::unique_lock<std::mutex> guard(s.lock);
    s.givenUp = true;
    forgetKeptAndQueued(s);
    s.known.clear();
    /* A helper reading now holds descriptors until its read ends. */
    s.walkWaiting++;
    s.done.wait(guard, [&] { return s.reading.empty(); });
    s.walkWaiting--;
    s.known.clear();
    letGo.swap(s.retired);
    guard.unlock();
    letGo.clear(); /* the anchors' levels close here, on the walk's thread */
}

} // namespace host
