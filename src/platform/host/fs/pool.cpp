/*
** pool.cpp - the helper threads that read ahead of a walk (pool.h).
**
** Who owns what:
**   - A unit waiting in the open list owns its descriptor; the helper that
**     takes it owns it from then on, as the bottom frame of its stack.
**   - A helper's stack frames own their descriptors; the helper closes
**     them, the thief that splits a frame copies the descriptor (under the
**     victim's mutex, so the frame cannot be closed meanwhile).
**   - A record owns its descriptor until the walk takes it (then the level
**     does) or drops it; records left in a stream nobody follows are closed
**     when the stream ends, on whichever thread lets go of it last.
**   - The descriptors of levels the walk let go belong to the pool (and
**     count against its budget) until a helper closes them.
**   - The pool's lock guards the stream registry (which directories each
**     stream covers), the open units and the helper list; a helper's own
**     mutex guards its stack.  Lock order: the pool's lock, then a
**     helper's mutex.  Neither is taken for a record of a stream.
**
** What orders what:
**   - A stream's records: the producer writes them, then stores the count
**     (release); the walk loads the count (acquire) and reads only below
**     it.  Nothing else is shared between the two but whole blocks.
**   - Sleeping: the walk stores walkAsleep and then loads the count; the
**     producer stores the count and then loads walkAsleep (all seq_cst),
**     so one of them sees the other and the walk never sleeps on a record
**     already there.  While the walk only spins (walkWaiting without
**     walkAsleep) the producer publishes each record at once but makes no
**     system call to wake it.  A helper waiting for room does the same with
**     waitingRoom against whoever makes room, waits on or follows its
**     stream, or hands it levels to close (closesWaiting).
**
** Sections
**   1. Settings and state
**   2. The budget
**   3. Streams
**   4. Shared looks
**   5. The helpers
**   6. What the walk asks
*/
#include "platform/host/fs/pool.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/lookahead.h"
#include "platform/host/sys.h"

namespace host {

/* ======================================================= 1. Settings and state */

namespace {

typedef std::vector<uint32_t> Key; /* positions from the root: walk order */
typedef std::shared_ptr<const std::vector<std::string>> Names;

/* Entries held ahead of the walk, at most. */
const size_t AHEAD_ENTRIES = 25000;
/* The walk hands work after listing this many directories, or entries,
** itself. */
const uint32_t HAND_AFTER_DIRS = 4;
const size_t HAND_AFTER_ENTRIES = 64;
/* Below this many descriptors held ahead (a quarter of the soft limit)
** nothing is read ahead: the walk needs what there is. */
const size_t FEWEST_DESCRIPTORS = 64;
/* Threads at most by default, and the fewest usable processors for any. */
const unsigned THREADS_DEFAULT_MAX = 8;
const unsigned CPUS_FOR_THREADS = 4;
const unsigned THREADS_MAX = 64;
/* What the threads write often lies on cache lines of its own, apart from
** what others write or only read: a line that two threads write in turn
** costs each of them a miss on every use. */
const size_t CACHE_LINE = 64;
/* The most children the owner of a range keeps when a thief splits it. */
const size_t KEEP_MAX = 64;
/* Records a block of a stream holds. */
const uint64_t BLOCK_RECORDS = 32;
/* The published count's high bit: the stream's unit is done. */
const uint64_t FINISHED = 1ull << 63;
/* A batch of looks of one directory shared with the helpers: at least this
** many, handed out this many at a time, at most this many a round. */
const size_t LOOK_SHARED_MIN = 256;
const uint64_t LOOK_CHUNK = 32;
const size_t LOOK_ROUND_MAX = 0x8000;

struct Helper;

struct Record {
    Key key;
    AheadReading reading;
    uint64_t generation = 0;
    size_t cost = 0;   /* entries it holds against the budget */
    bool held = false; /* counted against the budget (its descriptor too, when it has one) */
};

struct Block {
    Record records[BLOCK_RECORDS];
    Block* next = nullptr;
};

/* The records of one unit, in depth-first order.  The producer (the helper
** running the unit) writes records past `published` and makes them the
** walk's by one release store of `published`; the walk reads only below
** it.  The walk frees each block it has gone through; the producer never
** touches a block again once it has begun the next. */
struct Stream {
    /* What it covers: the subdirectories [a, b) of directory `dirKey` and
    ** everything below them, except what a deeper stream covers.  Under the
    ** pool's lock (a thief shrinks b). */
    Key dirKey;
    uint32_t a = 0;
    uint32_t b = 0;
    bool started = false; /* a helper runs its unit (pool's lock) */

    alignas(CACHE_LINE) std::atomic<uint64_t> published{0}; /* records the walk may read; FINISHED */
    std::atomic<bool> walkWaiting{false}; /* the walk waits: publish each record at once */
    std::atomic<bool> walkAsleep{false};  /* ... and sleeps on `signal` */
    std::atomic<uint32_t> signal{0};      /* bumped when the walk is to wake (a futex word) */
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");
    std::atomic<bool> abandoned{false};   /* the walk is past it or dropped it: stop */
    std::atomic<bool> followed{false};    /* the walk follows it now: its producer passes the budget */
    std::atomic<Helper*> producer{nullptr}; /* the helper running its unit */

    /* The producer's. */
    alignas(CACHE_LINE) Block* tail = nullptr;
    uint64_t tailIndex = 0; /* the index of tail's first record */
    uint64_t written = 0;
    /* The walk's. */
    alignas(CACHE_LINE) Block* head = nullptr;
    uint64_t headIndex = 0; /* the index of head's first record */
    uint64_t taken = 0;

    Stream()
    {
        head = tail = new Block();
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();
};

typedef std::shared_ptr<Stream> StreamRef;

struct Unit {
    StreamRef stream;
    int fd = -1; /* the directory, owned by the unit */
    Key key;
    Names names; /* its subdirectories' host names, by position */
    std::string hostPath;
    uint32_t a = 0;
    uint32_t b = 0;
    uint64_t generation = 0;
    size_t perChild = 0; /* entries a subtree of its range held, as far as known (0: not known) */
};

struct Frame {
    int fd = -1;
    Key key;
    Names names;
    std::string hostPath;
    uint32_t next = 0;
    uint32_t end = 0;
    /* What the subtrees of its children held so far: the entries the
    ** helper had written when the frame began (at child `firstChild`),
    ** and from them the entries a child's subtree holds on average (0:
    ** none done yet).  The owner writes them under the helper's mutex; a
    ** thief reads them there. */
    uint32_t firstChild = 0;
    size_t firstProduced = 0;
    size_t perChild = 0;
};

struct Helper {
    std::mutex lock;           /* its stack; taken by itself and by a thief */
    std::vector<Frame> stack;
    StreamRef stream;          /* the stream of the unit it runs (under `lock`) */
    size_t produced = 0;       /* entries of the records it wrote (its own) */
    /* Its wait for room in the budget: woken alone when the walk waits on
    ** its stream, all together when room is made. */
    std::mutex waitLock;
    std::condition_variable room;
    std::atomic<bool> waitingRoom{false};
};

/* One round of shared looks; one at a time, started on the walk's thread.
** The round is one word: its serial number, its size and the next item to
** hand out, so that a helper can only ever take items of the round it saw,
** and the round cannot end while a taken chunk is not done.  Chunks are
** handed out in order; whoever makes one sets its flag in `chunkDone`
** (release) when its items are filled, so the walk may take the first
** items of a round while the helpers still make the later ones.  `items`,
** `dirFd` and `chunkDone` are stored before the ticket (seq_cst) that
** publishes the round, and stay until the walk ended it (endLooks). */
struct LookRound {
    std::atomic<uint64_t> ticket{0};
    std::atomic<size_t> done{0};
    std::atomic<LookItem*> items{nullptr};
    std::atomic<int> dirFd{-1};
    std::atomic<std::atomic<uint8_t>*> chunkDone{nullptr};
    /* A round of other work (shareWork): what a chunk runs instead of looks. */
    std::atomic<void (*)(void*, size_t, size_t)> work{nullptr};
    std::atomic<void*> context{nullptr};
    uint64_t serial = 0;
    /* The walk's own: */
    size_t size = 0;                             /* items in the round; 0: none runs */
    size_t awaited = 0;                          /* chunks [0, awaited) are known done */
    std::vector<std::atomic<uint8_t>> flags;     /* chunkDone's storage, grown only between rounds */
};

struct Pool {
    std::mutex lock;
    std::condition_variable work;  /* a unit came, a frame to split, or looks */
    std::condition_variable quiet; /* a helper ended a unit */
    std::vector<StreamRef> streams; /* the registry */
    std::vector<Unit> open;
    std::vector<Helper*> helpers;      /* (lock) */
    Helper* helperList[THREADS_MAX] = {}; /* the same, read without the lock */
    std::atomic<unsigned> helperCount{0}; /* published after its entry */
    unsigned idle = 0;                 /* helpers waiting for work (lock) */
    std::atomic<unsigned> idleCount{0}; /* the same, read without the lock */
    unsigned running = 0;              /* helpers running a unit (lock) */
    /* Helpers that may run a unit at once; the others wait on `parked`
    ** (they still make shared looks and close levels let go).  The walk
    ** takes every record on one thread: helpers beyond those that keep it
    ** fed only contend with it and with each other (the descriptor table,
    ** the allocator, wakes, many small stolen ranges). */
    unsigned activeCap = 0;            /* (lock) */
    /* Half the helpers at first.  All of them once the walk reads a
    ** directory itself that an unstarted unit covers (no helper was free
    ** for it: many units, as in a wide tree); one fewer each time a helper
    ** finds the budget full while the walk has read nothing itself since
    ** the budget was last free again.  Waits of the walk on the stream it
    ** follows do not count: they wait for that stream's producer, and more
    ** helpers do not make it faster. */
    std::atomic<bool> walkWaited{false};  /* the walk read a directory an unstarted unit covers */
    std::atomic<bool> shrinkArmed{true};
    std::condition_variable parked;
    bool created = false;
    unsigned started = 0;

    /* Read at every record, written seldom. */
    alignas(CACHE_LINE) std::atomic<bool> givenUp{false};
    std::atomic<uint64_t> generation{1};
    PoolLimits limits{AHEAD_ENTRIES, 0, HAND_AFTER_DIRS, HAND_AFTER_ENTRIES};
    size_t fdLimit = 0;

    /* Written at every record by its producer and by the walk. */
    alignas(CACHE_LINE) std::atomic<size_t> entriesHeld{0};
    std::atomic<size_t> fdsHeld{0};

    alignas(CACHE_LINE) std::atomic<unsigned> budgetWaiters{0};
    /* Descriptors of levels the walk let go, for a helper to close. */
    std::vector<int> toClose;          /* (lock) */
    std::atomic<bool> closesWaiting{false};

    alignas(CACHE_LINE) LookRound looks;
};

/* Never destroyed: detached helpers may outlive main. */
Pool& pool()
{
    static Pool& p = *new Pool();
    return p;
}

/* The walk's own side: its thread only. */
struct WalkSide {
    StreamRef current;
    std::vector<int> toClose; /* descriptors of levels let go, handed to the pool in batches */
    uint32_t selfDirs = 0;
    size_t selfEntries = 0;
    std::set<std::pair<dev_t, ino_t>> forgotten; /* directories trax changed */
};

WalkSide& walkSide()
{
    static WalkSide& w = *new WalkSide();
    return w;
}

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

Key childKey(const Key& parent, uint32_t position)
{
    Key k;
    k.reserve(parent.size() + 1);
    k = parent;
    k.push_back(position);
    return k;
}

} // namespace

static unsigned threadsWanted()
{
    const char* text = getenv("TRAX_THREADS");
    if (text != nullptr && *text != 0) {
        char* end = nullptr;
        long n = strtol(text, &end, 10);
        if (end != nullptr && *end == 0 && n >= 0) {
            return static_cast<unsigned>(std::min<long>(n, THREADS_MAX));
        }
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                                : std::thread::hardware_concurrency();
    return cpus < CPUS_FOR_THREADS ? 0 : std::min(cpus - 1, THREADS_DEFAULT_MAX);
}

unsigned poolThreads()
{
    static const unsigned wanted = threadsWanted(); /* the environment of the run's start */
    return wanted;
}

PoolLimits poolLimits() { return pool().limits; }

void setPoolLimits(const PoolLimits& limits)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    p.limits = limits;
    p.fdLimit = 0; /* worked out again */
}

uint32_t stealSplit(uint32_t next, uint32_t end)
{
    if (end < next || end - next < 2) {
        return end;
    }
    return end - (end - next) / 2; /* the thief takes the upper half, the owner keeps at least as many */
}

int coveringIndex(const std::vector<Coverage>& streams, const std::vector<uint32_t>& key)
{
    int best = -1;
    for (size_t i = 0; i < streams.size(); i++) {
        const Coverage& c = streams[i];
        size_t n = c.dirKey.size();
        if (n >= key.size() || key[n] < c.a || key[n] >= c.b ||
            !std::equal(c.dirKey.begin(), c.dirKey.end(), key.begin())) {
            continue;
        }
        if (best < 0 || n > streams[static_cast<size_t>(best)].dirKey.size()) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

/* ======================================================= 2. The budget */

namespace {

size_t fdLimit(Pool& p)
{
    if (p.fdLimit == 0) {
        if (p.limits.aheadDescriptors != 0) {
            p.fdLimit = p.limits.aheadDescriptors;
        } else {
            struct rlimit limit;
            size_t soft = hostsys::getDescriptorLimit(&limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<size_t>(limit.rlim_cur)
                              : 1024;
            p.fdLimit = std::max<size_t>(soft / 4, 1);
        }
    }
    return p.fdLimit;
}

/* Room for one more record: entries and descriptors both.  A record
** that cannot have a descriptor costs the walk an open and an fstat of its
** own, about what it saves: a helper waits for a descriptor as it waits
** for entries. */
bool roomAhead(Pool& p)
{
    return p.entriesHeld.load() < p.limits.aheadEntries && p.fdsHeld.load() < p.fdLimit;
}

/* The producer of the stream the walk follows goes on past the budget, by
** a quarter at most: the walk takes its records next, and it would wait
** for them while the helpers far ahead hold the budget. */
bool followedRoom(Pool& p)
{
    size_t entries = p.limits.aheadEntries;
    return p.entriesHeld.load() < entries + entries / 4;
}

/* Room for one more record's descriptor. */
bool descriptorRoom(Pool& p)
{
    return p.fdsHeld.load() < p.fdLimit;
}

/* A helper that waited for room goes on only when a quarter of the budget
** is free again: the walk's every take does not wake them all for one
** directory each. */
bool roomAgain(Pool& p)
{
    size_t entries = p.limits.aheadEntries;
    return p.entriesHeld.load() <= entries - entries / 4 && p.fdsHeld.load() <= p.fdLimit - p.fdLimit / 4;
}

void wakeHelper(Helper* h)
{
    /* seq_cst against the helper's store of waitingRoom: either this sees
    ** it waiting, or it sees what this changed before it waits. */
    if (h != nullptr && h->waitingRoom.load()) {
        std::lock_guard<std::mutex> guard(h->waitLock);
        h->room.notify_one();
    }
}

/* Wakes the helpers waiting for room, should any wait. */
void wakeBudgetWaiters(Pool& p)
{
    if (p.budgetWaiters.load() > 0) {
        unsigned n = p.helperCount.load(std::memory_order_acquire);
        for (unsigned i = 0; i < n; i++) {
            wakeHelper(p.helperList[i]);
        }
    }
}

/* Wakes the first helper waiting for room, should any wait. */
void wakeOneBudgetWaiter(Pool& p)
{
    unsigned n = p.helperCount.load(std::memory_order_acquire);
    for (unsigned i = 0; i < n; i++) {
        Helper* h = p.helperList[i];
        if (h != nullptr && h->waitingRoom.load()) {
            wakeHelper(h);
            return;
        }
    }
}

void giveBack(Pool& p, size_t entries, size_t fds)
{
    size_t before = p.entriesHeld.fetch_sub(entries);
    p.fdsHeld.fetch_sub(fds);
    if (p.budgetWaiters.load() == 0) {
        return;
    }
    /* Only the give-back that makes room again wakes the waiters. */
    size_t entryMark = p.limits.aheadEntries - p.limits.aheadEntries / 4;
    bool crossed = before > entryMark && before - entries <= entryMark;
    if (crossed || roomAgain(p)) {
        p.shrinkArmed.store(true, std::memory_order_relaxed);
        wakeBudgetWaiters(p);
    }
}

void closeHeld(Pool& p, int fd)
{
    if (fd >= 0) {
        hostsys::closeFd(fd);
        giveBack(p, 0, 1);
    }
}

/* A descriptor of the same directory, counted against the budget. */
int copyHeld(Pool& p, int fd)
{
    int copy = hostsys::copyFd(fd, 0);
    if (copy >= 0) {
        p.fdsHeld.fetch_add(1);
    }
    return copy;
}

void dropRecord(Pool& p, Record& r)
{
    size_t fds = 0;
    if (r.reading.fd >= 0) {
        hostsys::closeFd(r.reading.fd);
        r.reading.fd = -1;
        fds = 1;
    }
    if (r.held) {
        r.held = false;
        giveBack(p, r.cost, fds);
    }
    r.reading.entries = std::vector<Entry>();
    r.reading.contested = NameContests();
}

} // namespace

/* ======================================================= 3. Streams */

Stream::~Stream()
{
    /* Runs after every owner let go (the shared count's release and
    ** acquire order it after the producer's and the walk's last use). */
    Pool& p = pool();
    for (Block* block = head; block != nullptr;) {
        for (Record& r : block->records) {
            dropRecord(p, r);
        }
        Block* next = block->next;
        delete block;
        block = next;
    }
}

namespace {

/* The walk sleeps on, and a producer wakes it through, a futex word of
** the stream's (the word changes before each wake: a wake between the
** walk's load of it and its sleep ends the sleep at once). */
void waitFutex(std::atomic<uint32_t>& word, uint32_t seen)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wakeFutex(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

/* The producer makes what it wrote the walk's: the release store of the
** count publishes the records below it (seq_cst, against the walk's store
** of walkAsleep: either the walk sees the count, or this sees the walk
** asleep and wakes it). */
void publish(Stream& s, bool finished)
{
    s.published.store(s.written | (finished ? FINISHED : 0));
    if (s.walkAsleep.load()) {
        s.signal.fetch_add(1);
        wakeFutex(s.signal);
    }
}

/* The producer's next record slot. */
Record& nextSlot(Stream& s)
{
    if (s.written == s.tailIndex + BLOCK_RECORDS) {
        Block* b = new Block();
        s.tail->next = b; /* before any record of it is published */
        s.tail = b;
        s.tailIndex += BLOCK_RECORDS;
    }
    return s.tail->records[s.written - s.tailIndex];
}

/* The producer appends the record it filled in nextSlot(). */
void appended(Stream& s)
{
    s.written++;
    if (s.written % BLOCK_RECORDS == 0 || s.walkWaiting.load()) {
        publish(s, false);
    }
}

/* The walk's record at `taken` (published). */
Record& recordAt(Stream& s)
{
    if (s.taken == s.headIndex + BLOCK_RECORDS) {
        Block* next = s.head->next; /* linked before this record was published */
        delete s.head;
        s.head = next;
        s.headIndex += BLOCK_RECORDS;
    }
    return s.head->records[s.taken - s.headIndex];
}

bool keyLess(const Key& a, const Key& b) { return a < b; }

/* Under the pool's lock: the stream that covers `key`, or null. */
StreamRef coveringStream(Pool& p, const Key& key)
{
    StreamRef best;
    for (const StreamRef& s : p.streams) {
        size_t n = s->dirKey.size();
        if (s->abandoned.load(std::memory_order_relaxed) || n >= key.size() || key[n] < s->a || key[n] >= s->b ||
            !std::equal(s->dirKey.begin(), s->dirKey.end(), key.begin())) {
            continue;
        }
        if (best == nullptr || n > best->dirKey.size()) {
            best = s;
        }
    }
    return best;
}

/* Under the pool's lock: a stream the walk no longer follows; its
** producer stops at its next directory. */
void abandon(Pool& p, const StreamRef& s)
{
    s->abandoned.store(true);
    p.streams.erase(std::remove(p.streams.begin(), p.streams.end(), s), p.streams.end());
    wakeHelper(s->producer.load());
}

/* Under the pool's lock: every stream and open unit that lies wholly
** before `key` in walk order is let go. */
void abandonBehind(Pool& p, const Key& key)
{
    std::vector<StreamRef> behind;
    for (const StreamRef& s : p.streams) {
        Key end = childKey(s->dirKey, s->b); /* every key it covers is below this */
        if (!keyLess(key, end)) {
            behind.push_back(s);
        }
    }
    for (const StreamRef& s : behind) {
        abandon(p, s);
    }
    for (size_t i = 0; i < p.open.size();) {
        if (p.open[i].stream->abandoned.load()) {
            closeHeld(p, p.open[i].fd);
            p.open.erase(p.open.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            i++;
        }
    }
}

/* Under the pool's lock: everything is let go. */
void abandonAll(Pool& p)
{
    std::vector<StreamRef> all = p.streams;
    for (const StreamRef& s : all) {
        abandon(p, s);
    }
    for (Unit& u : p.open) {
        u.stream->abandoned.store(true);
        closeHeld(p, u.fd);
    }
    p.open.clear();
}

} // namespace

/* ======================================================= 4. Shared looks */

namespace {

uint64_t roundSize(uint64_t t) { return (t >> 16) & 0xFFFF; }
uint64_t roundNext(uint64_t t) { return t & 0xFFFF; }

bool looksWaiting(Pool& p)
{
    uint64_t t = p.looks.ticket.load(std::memory_order_acquire);
    return roundNext(t) < roundSize(t);
}

/* Takes and makes one chunk of the current round's looks; false when the
** round has none left. */
bool lookSome(Pool& p)
{
    LookRound& r = p.looks;
    uint64_t t = r.ticket.load(std::memory_order_acquire);
    for (;;) {
        if (roundNext(t) >= roundSize(t)) {
            return false;
        }
        if (r.ticket.compare_exchange_weak(t, t + LOOK_CHUNK, std::memory_order_acq_rel)) {
            break;
        }
    }
    /* The round cannot end while this chunk is not done: what the walk
    ** stored for it still holds. */
    LookItem* items = r.items.load(std::memory_order_relaxed);
    int fd = r.dirFd.load(std::memory_order_relaxed);
    std::atomic<uint8_t>* chunkDone = r.chunkDone.load(std::memory_order_relaxed);
    void (*work)(void*, size_t, size_t) = r.work.load(std::memory_order_relaxed);
    uint64_t end = std::min(roundNext(t) + LOOK_CHUNK, roundSize(t));
    if (work != nullptr) {
        work(r.context.load(std::memory_order_relaxed), static_cast<size_t>(roundNext(t)), static_cast<size_t>(end));
    } else {
        lookInTurn(fd, items + roundNext(t), static_cast<size_t>(end - roundNext(t)));
    }
    chunkDone[roundNext(t) / LOOK_CHUNK].store(1, std::memory_order_release);
    r.done.fetch_add(static_cast<size_t>(end - roundNext(t)), std::memory_order_release);
    return true;
}

} // namespace

/* ======================================================= 5. The helpers */

namespace {

/* Descriptors of levels the walk let go are closed by a helper, in
** batches (of at most a sixteenth of the descriptor budget): a close of a
** directory costs the walk as much as its open. */
const size_t CLOSE_BATCH = 64;

/* A helper closes what the walk handed it to close. */
void closeHanded(Pool& p)
{
    if (!p.closesWaiting.load(std::memory_order_relaxed)) {
        return;
    }
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        fds.swap(p.toClose);
        p.closesWaiting.store(false, std::memory_order_relaxed);
    }
    for (int fd : fds) {
        closeHeld(p, fd);
    }
}

/* Reads child `name` of the directory open as `parentFd` into `r`: false
** when it cannot be opened or read (the walk reads it itself then). */
bool readChild(int parentFd, const std::string& name, const std::string& hostPath, AheadReading* r)
{
    int fd = hostsys::openAt(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool fine = hostsys::statFd(fd, &st) == 0 && S_ISDIR(st.st_mode);
    try {
        if (fine) {
            r->dev = st.st_dev;
            r->ino = st.st_ino;
            r->changeTime = st.st_ctim;
            hostsys::coarseClockNow(&r->readTime);
            fine = readNames(fd, st.st_dev, hostPath, false, &r->entries);
        }
        if (fine) {
            nameEntries(r->entries, &r->contested);
            std::vector<LookItem> items;
            std::vector<size_t> files;
            for (size_t i = 0; i < r->entries.size(); i++) {
                if (r->entries[i].kind == EntryKind::File) {
                    LookItem item;
                    item.name = r->entries[i].hostName.c_str();
                    item.follow = r->entries[i].link;
                    item.wantAttributes = false;
                    items.push_back(item);
                    files.push_back(i);
                }
            }
            lookInTurn(fd, items.data(), items.size());
            for (size_t k = 0; k < items.size(); k++) {
                bool gone = false;
                entryFromLook(fd, r->entries[files[k]], items[k], &gone);
                r->entries[files[k]].gone = gone;
            }
        }
    } catch (const std::bad_alloc&) {
        fine = false; /* no memory for it: the walk reads it itself */
    }
    if (!fine) {
        hostsys::closeFd(fd);
        r->entries.clear();
        r->contested.clear();
        return false;
    }
    r->fd = fd;
    return true;
}

bool stopped(Pool& p, const Stream& s, uint64_t generation)
{
    return s.abandoned.load(std::memory_order_relaxed) || p.givenUp.load(std::memory_order_relaxed) ||
           p.generation.load(std::memory_order_relaxed) != generation;
}

/* The walk reads a directory itself that an unstarted unit covers: no
** helper was free for it, and every helper may run a unit again. */
void growActive(Pool& p)
{
    p.walkWaited.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.activeCap < p.started) {
        p.activeCap = p.started;
        p.parked.notify_all();
    }
}

/* The budget is full and the walk read nothing itself for want of a
** helper since it was last free again: one helper fewer runs a unit (the
** next to end its unit parks). */
void shrinkActive(Pool& p)
{
    if (!p.shrinkArmed.exchange(false, std::memory_order_relaxed) ||
        p.walkWaited.exchange(false, std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.activeCap > 1) {
        p.activeCap--;
    }
}

/* Waits for room in the budget; false when the unit is to stop.  The
** producer of the stream the walk waits on passes the budget: the walk
** gives back nothing while it waits, so a producer that waited for it
** would wait for ever. */
bool roomFor(Pool& p, Helper& h, Stream& s, uint64_t generation)
{
    for (;;) {
        if (stopped(p, s, generation)) {
            return false;
        }
        if (roomAhead(p) || s.walkWaiting.load() || (s.followed.load() && followedRoom(p))) {
            return true;
        }
        if (s.published.load(std::memory_order_relaxed) != s.written) {
            publish(s, false); /* what is read is the walk's before this waits */
        }
        if (p.closesWaiting.load()) {
            closeHanded(p); /* the descriptors of levels let go count against the budget too */
            continue;
        }
        shrinkActive(p);
        p.budgetWaiters.fetch_add(1);
        h.waitingRoom.store(true);
        {
            /* seq_cst against closeLevelFd's store of closesWaiting and its
            ** load of waitingRoom, as against a give-back. */
            std::unique_lock<std::mutex> guard(h.waitLock);
            h.room.wait(guard, [&] {
                return stopped(p, s, generation) || roomAgain(p) || s.walkWaiting.load() ||
                       (s.followed.load() && followedRoom(p)) || p.closesWaiting.load();
            });
        }
        h.waitingRoom.store(false);
        p.budgetWaiters.fetch_sub(1);
    }
}

/* Wakes one idle helper: there is a frame to split. */
void offerWork(Pool& p)
{
    if (p.idleCount.load() > 0) {
        std::lock_guard<std::mutex> guard(p.lock);
        p.work.notify_one();
    }
}

void clearStack(Pool& p, Helper& h)
{
    std::vector<Frame> frames;
    {
        std::lock_guard<std::mutex> guard(h.lock);
        frames.swap(h.stack);
    }
    for (Frame& f : frames) {
        closeHeld(p, f.fd);
    }
}

/* Walks a unit depth first, its records to its stream. */
void runUnit(Pool& p, Helper& h, Unit& u)
{
    Stream& s = *u.stream;
    {
        std::lock_guard<std::mutex> guard(h.lock);
        h.stream = u.stream; /* a thief reads it under this mutex */
        s.producer.store(&h);
        Frame f;
        f.fd = u.fd;
        f.key = std::move(u.key);
        f.names = std::move(u.names);
        f.hostPath = std::move(u.hostPath);
        f.next = u.a;
        f.end = u.b;
        f.firstChild = u.a;
        f.firstProduced = h.produced;
        f.perChild = u.perChild;
        h.stack.push_back(std::move(f));
        u.fd = -1; /* the frame's now */
    }
    for (;;) {
        while (looksWaiting(p) && lookSome(p)) {
        }
        closeHanded(p);
        if (s.walkWaiting.load() && (s.published.load(std::memory_order_relaxed) & ~FINISHED) != s.written) {
            publish(s, false);
        }
        int parentFd;
        Key key;
        std::string name;
        std::string hostPath;
        {
            std::unique_lock<std::mutex> guard(h.lock);
            if (h.stack.empty()) {
                break;
            }
            Frame& top = h.stack.back();
            if (top.next >= top.end) {
                int fd = top.fd;
                h.stack.pop_back();
                guard.unlock();
                closeHeld(p, fd);
                continue;
            }
            uint32_t c = top.next++;
            if (c > top.firstChild) {
                /* every child before c is done: its subtree's records are written */
                top.perChild = std::max<size_t>((h.produced - top.firstProduced) / (c - top.firstChild), 1);
            }
            parentFd = top.fd;
            key = childKey(top.key, c);
            name = (*top.names)[c];
            hostPath = top.hostPath;
        }
        if (!roomFor(p, h, s, u.generation)) {
            break;
        }
        Record& r = nextSlot(s);
        try {
            std::string childPath = joinHost(hostPath, name);
            if (!readChild(parentFd, name, childPath, &r.reading)) {
                continue;
            }
            std::vector<std::string> subdirs;
            for (const Entry& e : r.reading.entries) {
                if (e.kind == EntryKind::Directory) {
                    subdirs.push_back(e.hostName);
                }
            }
            Frame f; /* the child's own frame, when it has subdirectories */
            if (!subdirs.empty()) {
                f.key = key;
                f.names = std::make_shared<const std::vector<std::string>>(std::move(subdirs));
                f.hostPath = std::move(childPath);
                f.end = static_cast<uint32_t>(f.names->size());
            }
            r.key = std::move(key);
            r.generation = u.generation;
            r.cost = r.reading.entries.size();
            p.entriesHeld.fetch_add(r.cost);
            p.fdsHeld.fetch_add(1);
            r.held = true;
            if (!descriptorRoom(p)) {
                /* Past the descriptor budget the record goes without one:
                ** the walk opens the directory itself.  The child's frame
                ** keeps it, when there is one. */
                f.fd = r.reading.fd;
                r.reading.fd = -1;
            } else if (f.names != nullptr) {
                f.fd = copyHeld(p, r.reading.fd);
            }
            if (f.names == nullptr || f.fd < 0) {
                closeHeld(p, f.fd);
            } else {
                bool split = f.end >= 2;
                try {
                    std::lock_guard<std::mutex> guard(h.lock);
                    f.firstProduced = h.produced + r.cost;
                    h.stack.push_back(std::move(f));
                } catch (const std::bad_alloc&) {
                    closeHeld(p, f.fd);
                    throw;
                }
                if (split) {
                    offerWork(p);
                }
            }
            h.produced += r.cost; /* its own: the thief reads only the frames */
            appended(s);
        } catch (const std::bad_alloc&) {
            dropRecord(p, r); /* kept only whole, or not at all */
            r.key.clear();
        }
    }
    clearStack(p, h);
    publish(s, true);
    std::lock_guard<std::mutex> guard(h.lock);
    h.stream.reset();
}

/* Under the pool's lock: where a thief splits the remaining range of
** frame `f` (it takes [split, end)), or `end` when fewer than two are
** left. */
uint32_t nearSplit(const Pool& p, const Frame& f)
{
    uint32_t mid = stealSplit(f.next, f.end);
    if (mid >= f.end) {
        return mid;
    }
    /* The owner keeps about its share of the budget's worth of children,
    ** at least one, at most half: a thief that took the upper half of a
    ** large range would read far ahead of the walk and hold the budget
    ** with what the walk needs last, while the walk waits for the one
    ** helper near it.  Until one child is done its size is not known.
    ** Of small children it keeps KEEP_MAX at most, so that the helpers
    ** share the stretch the walk reads next rather than one of them
    ** reading it alone while the walk waits for each. */
    size_t share = p.limits.aheadEntries / (p.started + 1);
    size_t keep = f.perChild == 0 ? 1 : std::max<size_t>(share / f.perChild, 1);
    keep = std::min<size_t>(keep, KEEP_MAX);
    return static_cast<uint32_t>(std::min<size_t>(mid, f.next + keep));
}

/* Under the pool's lock (and so the registry's): the rest of the
** remaining range of the shallowest frame with two or more left (beyond
** what its owner keeps, nearSplit), of the helper whose such frame comes
** first in walk order, as a new unit. */
bool steal(Pool& p, Helper& me, Unit* out)
{
    Helper* victim = nullptr;
    Key best;
    for (Helper* h : p.helpers) {
        if (h == &me) {
            continue;
        }
        std::lock_guard<std::mutex> guard(h->lock);
        for (const Frame& f : h->stack) {
            uint32_t mid = nearSplit(p, f);
            if (mid < f.end) {
                Key k = childKey(f.key, mid);
                if (victim == nullptr || k < best) {
                    victim = h;
                    best = std::move(k);
                }
                break;
            }
        }
    }
    if (victim == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(victim->lock);
    for (size_t i = 0; i < victim->stack.size(); i++) {
        Frame& f = victim->stack[i];
        uint32_t mid = nearSplit(p, f);
        if (mid >= f.end) {
            continue;
        }
        StreamRef own = victim->stream;
        if (own == nullptr || own->abandoned.load()) {
            return false;
        }
        /* The frame cannot be closed while its owner's mutex is held. */
        int fd = copyHeld(p, f.fd);
        if (fd < 0) {
            return false;
        }
        StreamRef s = std::make_shared<Stream>();
        s->dirKey = f.key;
        s->a = mid;
        s->b = f.end;
        s->started = true;
        out->stream = s;
        out->fd = fd;
        out->key = f.key;
        out->names = f.names;
        out->hostPath = f.hostPath;
        out->a = mid;
        out->b = f.end;
        out->perChild = f.perChild;
        out->generation = p.generation.load();
        if (i == 0 && own->dirKey == f.key) {
            own->b = mid; /* the bottom frame is the owner's unit itself */
        }
        f.end = mid;
        p.streams.push_back(std::move(s));
        return true;
    }
    return false;
}

/* Under the pool's lock: an open unit (the nearest in walk order) or a
** stolen one. */
bool findWork(Pool& p, Helper& me, Unit* out)
{
    if (p.givenUp.load()) {
        return false;
    }
    size_t best = p.open.size();
    for (size_t i = 0; i < p.open.size(); i++) {
        if (best == p.open.size() || p.open[i].key < p.open[best].key ||
            (p.open[i].key == p.open[best].key && p.open[i].a < p.open[best].a)) {
            best = i;
        }
    }
    if (best < p.open.size()) {
        *out = std::move(p.open[best]);
        p.open.erase(p.open.begin() + static_cast<std::ptrdiff_t>(best));
        out->stream->started = true;
        return true;
    }
    return steal(p, me, out);
}

void helperLoop(Helper* me)
{
    hostsys::markHelperThread();
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    for (;;) {
        Unit u;
        /* Counted idle before it looks for work (seq_cst): whoever offers
        ** work after this look sees the count and wakes it, under the lock
        ** this holds until it waits. */
        p.idleCount.fetch_add(1);
        if (!p.toClose.empty()) {
            p.idleCount.fetch_sub(1);
            guard.unlock();
            closeHanded(p);
            guard.lock();
            continue;
        }
        if (looksWaiting(p)) {
            p.idleCount.fetch_sub(1);
            guard.unlock();
            while (lookSome(p)) {
            }
            guard.lock();
            continue;
        }
        if (p.running >= p.activeCap) {
            p.parked.wait(guard); /* woken with `work`'s looks and closes too */
            p.idleCount.fetch_sub(1);
            continue;
        }
        if (!findWork(p, *me, &u)) {
            p.idle++;
            p.work.wait(guard);
            p.idle--;
            p.idleCount.fetch_sub(1);
            continue;
        }
        p.idleCount.fetch_sub(1);
        p.running++;
        guard.unlock();
        if (u.generation == p.generation.load() && !u.stream->abandoned.load()) {
            runUnit(p, *me, u);
        } else {
            closeHeld(p, u.fd);
            publish(*u.stream, true);
        }
        u.stream.reset(); /* may end the stream here, records and all */
        guard.lock();
        p.running--;
        p.quiet.notify_all();
    }
}

/* Makes the descriptor table big enough for what the pool holds, while
** the process has one thread: the kernel grows a table that threads share
** only after a wait for every processor (tens of milliseconds each time,
** every thread's open waiting meanwhile). */
void growDescriptorTable(Pool& p, int anyFd)
{
    struct rlimit limit;
    if (hostsys::getDescriptorLimit(&limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return;
    }
    size_t want = std::min<size_t>(static_cast<size_t>(limit.rlim_cur) - 1, p.fdLimit + 1024);
    int probe = hostsys::copyFd(anyFd, static_cast<int>(want));
    if (probe >= 0) {
        hostsys::closeFd(probe);
    }
}

/* Starts the helpers the first time work is handed (`anyFd`: an open
** descriptor); false when there are none. */
bool poolRunning(Pool& p, int anyFd)
{
    if (!p.created) {
        p.created = true;
        if (fdLimit(p) < FEWEST_DESCRIPTORS && p.limits.aheadDescriptors == 0) {
            return false; /* no helper starts */
        }
        if (poolThreads() > 0) {
            growDescriptorTable(p, anyFd);
        }
        unsigned count = poolThreads();
        {
            std::lock_guard<std::mutex> guard(p.lock);
            p.activeCap = std::max(count / 2, 1u); /* see activeCap */
        }
        for (unsigned i = 0; i < count; i++) {
            Helper* h = new Helper(); /* never destroyed, as the pool */
            try {
                std::lock_guard<std::mutex> guard(p.lock);
                p.helpers.push_back(h);
                p.helperList[p.started] = h;
                p.helperCount.store(p.started + 1, std::memory_order_release);
                try {
                    std::thread(helperLoop, h).detach();
                } catch (const std::system_error&) {
                    p.helpers.pop_back(); /* never started: nothing else knows it */
                    p.helperCount.store(p.started, std::memory_order_release);
                    throw;
                }
                p.started++;
            } catch (const std::system_error&) {
                break; /* no more threads: fewer helpers, or none (`h` is let be: a reader may still see it) */
            }
        }
    }
    return p.started > 0 && !p.givenUp.load();
}

} // namespace

unsigned poolThreadsStarted() { return pool().started; }

void waitPoolIdle()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.quiet.wait(guard, [&] {
        if (p.running != 0) {
            return false;
        }
        for (const Unit& u : p.open) {
            if (!u.stream->abandoned.load()) {
                return false;
            }
        }
        return true;
    });
}

size_t aheadDescriptorsHeld() { return pool().fdsHeld.load(); }
size_t aheadEntriesHeld() { return pool().entriesHeld.load(); }

std::vector<std::vector<uint32_t>> aheadRecordKeys()
{
    Pool& p = pool();
    std::vector<std::vector<uint32_t>> keys;
    std::lock_guard<std::mutex> guard(p.lock);
    for (const StreamRef& s : p.streams) {
        /* What the walk may read of it, as the walk reads it: below the
        ** published count, through blocks linked before it was published. */
        uint64_t count = s->published.load(std::memory_order_acquire) & ~FINISHED;
        const Block* block = s->head;
        uint64_t first = s->headIndex;
        for (uint64_t i = s->taken; i < count; i++) {
            while (i >= first + BLOCK_RECORDS) {
                block = block->next;
                first += BLOCK_RECORDS;
            }
            keys.push_back(block->records[i - first].key);
        }
    }
    return keys;
}

/* ======================================================= 6. What the walk asks */

namespace {

enum class Follow { Took, Past, Finished };

/* The walk waits for the next record of `s` (`seen`: the count it saw). */
void waitOn(Stream& s, uint64_t seen)
{
    uint32_t signal = s.signal.load(); /* before walkAsleep: a later bump ends the wait */
    s.walkWaiting.store(true);         /* its producer publishes at once, and passes the budget */
    wakeHelper(s.producer.load());     /* should it wait for room: it passes now */
    for (int i = 0; i < 256 && s.published.load(std::memory_order_acquire) == seen; i++) {
        cpuRelax();
    }
    if (s.published.load(std::memory_order_acquire) == seen) {
        s.walkAsleep.store(true); /* seq_cst: see publish() */
        while (s.published.load() == seen) {
            waitFutex(s.signal, signal);
            signal = s.signal.load();
        }
        s.walkAsleep.store(false);
    }
    s.walkWaiting.store(false);
}

/* Follows the walk's stream up to `key`. */
Follow follow(Pool& p, Stream& s, const Key& key, Record** found)
{
    for (;;) {
        uint64_t pub = s.published.load(std::memory_order_acquire);
        uint64_t count = pub & ~FINISHED;
        if (s.taken < count) {
            Record& r = recordAt(s);
            if (r.key < key) {
                dropRecord(p, r); /* a directory the walk passed without entering */
                s.taken++;
                continue;
            }
            if (r.key == key) {
                *found = &r;
                s.taken++;
                return Follow::Took;
            }
            return Follow::Past;
        }
        if ((pub & FINISHED) != 0) {
            return Follow::Finished;
        }
        {
            /* Empty: worth waiting for only while this stream is the one
            ** that covers the key and a helper runs it. */
            std::lock_guard<std::mutex> guard(p.lock);
            if (s.abandoned.load() || !s.started || coveringStream(p, key).get() != &s) {
                return Follow::Past;
            }
        }
        waitOn(s, pub);
    }
}

/* Under the pool's lock: the walk reads `key` itself although an open unit
** covers it as its first subdirectory: the unit starts after it. */
void passOpenUnit(Pool& p, const StreamRef& s, const Key& key)
{
    if (s->started || key.size() != s->dirKey.size() + 1 || key.back() != s->a) {
        return;
    }
    for (size_t i = 0; i < p.open.size(); i++) {
        Unit& u = p.open[i];
        if (u.stream == s) {
            u.a++;
            s->a++;
            if (u.a >= u.b) {
                closeHeld(p, u.fd);
                p.open.erase(p.open.begin() + static_cast<std::ptrdiff_t>(i));
                abandon(p, s);
            }
            return;
        }
    }
}

} // namespace

bool takeReadAhead(const std::vector<uint32_t>& key, AheadReading* out)
{
    Pool& p = pool();
    if (!p.created || p.givenUp.load()) {
        return false;
    }
    WalkSide& w = walkSide();
    for (int switches = 0; switches < 16; switches++) {
        if (w.current != nullptr) {
            Record* r = nullptr;
            Follow f = follow(p, *w.current, key, &r);
            if (f == Follow::Took) {
                bool fresh = r->generation == p.generation.load() &&
                             w.forgotten.count(std::make_pair(r->reading.dev, r->reading.ino)) == 0;
                if (!fresh) {
                    dropRecord(p, *r);
                    return false;
                }
                size_t fds = r->reading.fd >= 0 ? 1 : 0;
                *out = std::move(r->reading);
                r->reading = AheadReading();
                r->held = false;
                giveBack(p, r->cost, fds); /* the descriptor is the taker's now */
                return true;
            }
            if (f == Follow::Finished) {
                std::lock_guard<std::mutex> guard(p.lock);
                abandon(p, w.current); /* followed to its end */
                w.current.reset();
            }
        }
        StreamRef next;
        bool unstarted = false;
        {
            std::lock_guard<std::mutex> guard(p.lock);
            abandonBehind(p, key);
            next = coveringStream(p, key);
            if (next != nullptr && !next->started) {
                passOpenUnit(p, next, key);
                next = nullptr;
                unstarted = true;
            }
        }
        if (unstarted) {
            growActive(p); /* the walk reads it itself: no helper was free for it */
        }
        if (next == nullptr || next == w.current) {
            return false;
        }
        if (w.current != nullptr) {
            w.current->followed.store(false); /* the walk follows another now */
        }
        w.current = std::move(next);
        w.current->followed.store(true); /* seq_cst: see roomFor() */
        wakeHelper(w.current->producer.load());
    }
    return false;
}

void readAheadBelow(Level& level)
{
    Pool& p = pool();
    WalkSide& w = walkSide();
    if (level.detached || level.fd < 0 || level.fromAhead || p.givenUp.load()) {
        return;
    }
    w.selfDirs++;
    w.selfEntries += level.entries.size();
    if (w.selfDirs < p.limits.handAfterDirs && w.selfEntries < p.limits.handAfterEntries) {
        return; /* the walk does it sooner itself */
    }
    if (poolThreads() == 0 || !poolRunning(p, level.fd)) {
        return;
    }
    std::lock_guard<std::mutex> guard(p.lock);
    bool handed = false;
    const Level* below = nullptr;
    /* The level and those above it, as far as the walk stands in them: a
    ** level above the walk's start directory was opened only to reach it,
    ** and what lies beside the start directory is never entered. */
    for (const Level* l = &level; l != nullptr; below = l, l = l->parent.get()) {
        if (l->detached || l->fd < 0 || (l != &level && !l->aheadAsked)) {
            break;
        }
        uint32_t from = below == nullptr ? 0 : below->order.back() + 1;
        uint32_t count = static_cast<uint32_t>(l->firstSubdirs.size());
        if (from >= count || coveringStream(p, childKey(l->order, from)) != nullptr) {
            continue;
        }
        Unit u;
        u.fd = copyHeld(p, l->fd);
        if (u.fd < 0) {
            break;
        }
        std::vector<std::string> names;
        names.reserve(count);
        for (uint32_t index : l->firstSubdirs) {
            names.push_back(l->entries[index].hostName);
        }
        u.stream = std::make_shared<Stream>();
        u.stream->dirKey = l->order;
        u.stream->a = from;
        u.stream->b = count;
        u.key = l->order;
        u.names = std::make_shared<const std::vector<std::string>>(std::move(names));
        u.hostPath = l->hostPath;
        u.a = from;
        u.b = count;
        u.generation = p.generation.load();
        p.streams.push_back(u.stream);
        p.open.push_back(std::move(u));
        handed = true;
    }
    if (handed && p.idle > 0) {
        p.work.notify_all();
    }
}

/* Starts a round of `count` looks at `items`, or of `work` over
** [0, count) when that is given. */
static bool startRound(int dirFd, LookItem* items, void (*work)(void*, size_t, size_t), void* context, size_t count)
{
    Pool& p = pool();
    LookRound& r = p.looks;
    if (r.size != 0 || count < LOOK_SHARED_MIN || count > LOOK_ROUND_MAX || poolThreads() == 0 || p.givenUp.load() ||
        !poolRunning(p, dirFd)) {
        return false;
    }
    size_t chunks = (count + LOOK_CHUNK - 1) / LOOK_CHUNK;
    if (r.flags.size() < chunks) {
        /* No helper reads the flags between rounds: they may move. */
        r.flags = std::vector<std::atomic<uint8_t>>(chunks);
    }
    for (size_t c = 0; c < chunks; c++) {
        r.flags[c].store(0, std::memory_order_relaxed);
    }
    r.size = count;
    r.awaited = 0;
    r.dirFd.store(dirFd, std::memory_order_relaxed);
    r.items.store(items, std::memory_order_relaxed);
    r.chunkDone.store(r.flags.data(), std::memory_order_relaxed);
    r.work.store(work, std::memory_order_relaxed);
    r.context.store(context, std::memory_order_relaxed);
    r.done.store(0, std::memory_order_relaxed);
    r.serial = (r.serial + 1) & 0xFFFFFFFFu;
    r.ticket.store(r.serial << 32 | static_cast<uint64_t>(count) << 16); /* seq_cst: publishes the round */
    if (p.idleCount.load() > 0) {
        std::lock_guard<std::mutex> guard(p.lock);
        p.work.notify_all();
        p.parked.notify_all();
    }
    return true;
}

bool startLooks(int dirFd, LookItem* items, size_t count)
{
    return startRound(dirFd, items, nullptr, nullptr, count);
}

bool shareWork(int anyFd, void (*work)(void*, size_t, size_t), void* context, size_t count)
{
    if (!startRound(anyFd, nullptr, work, context, count)) {
        return false;
    }
    awaitLooks(count);
    endLooks();
    return true;
}

void awaitLooks(size_t upTo)
{
    Pool& p = pool();
    LookRound& r = p.looks;
    upTo = std::min(upTo, r.size);
    size_t want = (upTo + LOOK_CHUNK - 1) / LOOK_CHUNK;
    while (r.awaited < want) {
        if (r.flags[r.awaited].load(std::memory_order_acquire) != 0) {
            r.awaited++;
            continue;
        }
        /* Chunks go out in order: one not handed out yet is made here. */
        uint64_t t = r.ticket.load(std::memory_order_acquire);
        if (roundNext(t) <= r.awaited * LOOK_CHUNK) {
            lookSome(p);
        } else {
            cpuRelax();
        }
    }
}

void endLooks()
{
    Pool& p = pool();
    LookRound& r = p.looks;
    if (r.size == 0) {
        return;
    }
    /* What no helper took is taken off the round, as done, unmade. */
    uint64_t t = r.ticket.load(std::memory_order_acquire);
    while (roundNext(t) < roundSize(t) &&
           !r.ticket.compare_exchange_weak(t, t - roundNext(t) + roundSize(t), std::memory_order_acq_rel)) {
    }
    if (roundNext(t) < roundSize(t)) {
        r.done.fetch_add(static_cast<size_t>(roundSize(t) - roundNext(t)), std::memory_order_relaxed);
    }
    while (r.done.load(std::memory_order_acquire) != r.size) {
        cpuRelax();
    }
    r.size = 0;
    r.awaited = 0;
}

void lookShared(int dirFd, LookItem* items, size_t count)
{
    if (pool().looks.size != 0) {
        lookInTurn(dirFd, items, count); /* a round runs: these are not shared */
        return;
    }
    for (size_t start = 0; start < count; start += LOOK_ROUND_MAX) {
        size_t n = std::min(LOOK_ROUND_MAX, count - start);
        if (!startLooks(dirFd, items + start, n)) {
            lookInTurn(dirFd, items + start, n);
            continue;
        }
        awaitLooks(n);
        endLooks();
    }
}

void closeLevelFd(int fd)
{
    Pool& p = pool();
    WalkSide& w = walkSide();
    if (!p.created || p.started == 0 || p.givenUp.load()) {
        hostsys::closeFd(fd);
        return;
    }
    w.toClose.push_back(fd);
    p.fdsHeld.fetch_add(1);
    if (w.toClose.size() >= std::min(CLOSE_BATCH, p.fdLimit / 16)) {
        std::lock_guard<std::mutex> guard(p.lock);
        p.toClose.insert(p.toClose.end(), w.toClose.begin(), w.toClose.end());
        p.closesWaiting.store(true);
        if (p.idle > 0) {
            p.work.notify_one();
        } else {
            p.parked.notify_one();
        }
        w.toClose.clear();
    }
    if (w.toClose.empty() && p.budgetWaiters.load() > 0 && p.fdsHeld.load() >= p.fdLimit - p.fdLimit / 4) {
        wakeOneBudgetWaiter(p); /* the helpers may wait for descriptors: one of them closes these */
    }
}

void forgetReadAhead(dev_t dev, ino_t ino)
{
    Pool& p = pool();
    if (p.created) {
        walkSide().forgotten.insert(std::make_pair(dev, ino));
    }
}

void dropReadAhead()
{
    Pool& p = pool();
    if (!p.created) {
        return;
    }
    WalkSide& w = walkSide();
    std::lock_guard<std::mutex> guard(p.lock);
    p.generation.fetch_add(1);
    abandonAll(p);
    w.current.reset();
    w.forgotten.clear(); /* nothing read before is used anyway */
}

void giveUpReadAhead()
{
    Pool& p = pool();
    if (!p.created) {
        p.givenUp.store(true);
        return;
    }
    WalkSide& w = walkSide();
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.givenUp.store(true);
        p.generation.fetch_add(1);
        abandonAll(p);
        w.current.reset();
        fds.swap(p.toClose);
        fds.insert(fds.end(), w.toClose.begin(), w.toClose.end());
        w.toClose.clear();
    }
    for (int fd : fds) {
        closeHeld(p, fd); /* the descriptors are wanted now */
    }
    wakeBudgetWaiters(p);
    /* A helper reading now holds descriptors until its read ends; each
    ** stops at its next directory and lets go of its stack and stream. */
    std::unique_lock<std::mutex> guard(p.lock);
    p.quiet.wait(guard, [&] { return p.running == 0; });
}

} // namespace host
