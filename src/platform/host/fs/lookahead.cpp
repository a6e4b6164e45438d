/*
** lookahead.cpp - looking at many entries of one directory at once
** (lookahead.h).
**
** Sections
**   1. One look
**   2. The helper threads
**   3. lookSideBySide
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

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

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

/* ======================================================= 2. The helper threads */

namespace {

/* Items are handed out this many at a time. */
const uint64_t CHUNK = 4;

static inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/* A few threads that take items of the current batch until none are left.
** The batch is one word: its number, its size and the next item to hand
** out, so that a helper can only ever take an item of the batch it saw.
** They live as long as the process (never destroyed: no thread is left
** waiting on a destroyed condition at exit). */
class Helpers {
public:
    /* Starts up to `count` helpers; how many started. */
    unsigned start(unsigned count)
    {
        unsigned started = 0;
        for (unsigned i = 0; i < count; i++) {
            try {
                std::thread(&Helpers::work, this).detach();
                started++;
            } catch (const std::system_error&) {
                break; /* no more threads: the looks go on with fewer */
            }
        }
        return started;
    }

    void run(int dirFd, LookItem* items, size_t count)
    {
        dirFd_.store(dirFd, std::memory_order_relaxed);
        items_.store(items, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        serial_ = (serial_ + 1) & 0xFFFFFFFFu;
        ticket_.store(serial_ << 32 | static_cast<uint64_t>(count) << 16); /* seq_cst */
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            wake_.notify_all();
        }
        while (takeSome()) {
        }
        while (done_.load(std::memory_order_acquire) != count) {
            cpuRelax();
        }
    }

private:
    static uint64_t countOf(uint64_t t) { return (t >> 16) & 0xFFFF; }
    static uint64_t nextOf(uint64_t t) { return t & 0xFFFF; }

    /* Takes and looks at one chunk; false when the batch has none left. */
    bool takeSome()
    {
        uint64_t t = ticket_.load(std::memory_order_acquire);
        for (;;) {
            if (nextOf(t) >= countOf(t)) {
                return false;
            }
            if (ticket_.compare_exchange_weak(t, t + CHUNK, std::memory_order_acq_rel)) {
                break;
            }
        }
        /* The batch cannot end while this chunk is not done: what run()
        ** stored for it still holds. */
        LookItem* items = items_.load(std::memory_order_relaxed);
        int fd = dirFd_.load(std::memory_order_relaxed);
        uint64_t end = std::min(nextOf(t) + CHUNK, countOf(t));
        for (uint64_t i = nextOf(t); i < end; i++) {
            lookAtItem(fd, &items[i]);
        }
        done_.fetch_add(static_cast<size_t>(end - nextOf(t)), std::memory_order_release);
        return true;
    }

    bool workWaiting() const
    {
        uint64_t t = ticket_.load();
        return nextOf(t) < countOf(t);
    }

    void work()
    {
        hostsys::markHelperThread();
        for (;;) {
            while (takeSome()) {
            }
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_++;
            wake_.wait(lock, [this] { return workWaiting(); });
            sleepers_--;
        }
    }

    std::atomic<uint64_t> ticket_{0};
    std::atomic<size_t> done_{0};
    std::atomic<LookItem*> items_{nullptr};
    std::atomic<int> dirFd_{-1};
    std::atomic<unsigned> sleepers_{0};
    uint64_t serial_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
};

Helpers* helpers = nullptr;
bool helpersTried = false;

/* At most this many helpers: past that the file system's own locks, not
** the calls, set the pace. */
const unsigned HELPERS_MAX = 7;

/* A batch is at most this big (the ticket holds 16 bits of it). */
const size_t BATCH_MAX = 0x8000;

} // namespace

/* The number of helpers TRAX_THREADS asks for, or one fewer than the
** processors. */
unsigned helperCount()
{
    const char* text = getenv("TRAX_THREADS");
    if (text != nullptr && *text != 0) {
        char* end = nullptr;
        long n = strtol(text, &end, 10);
        if (end != nullptr && *end == 0 && n >= 0) {
            return static_cast<unsigned>(std::min<long>(n, 64));
        }
    }
    unsigned cpus = std::thread::hardware_concurrency();
    return cpus > 1 ? std::min(cpus - 1, HELPERS_MAX) : 0;
}

static Helpers* theHelpers()
{
    if (!helpersTried) {
        helpersTried = true;
        unsigned count = helperCount();
        if (count > 0) {
            Helpers* h = new Helpers(); /* kept for the life of the process */
            if (h->start(count) > 0) {
                helpers = h;
            }
        }
    }
    return helpers;
}

/* ======================================================= 3. lookSideBySide */

void lookInTurn(int dirFd, LookItem* items, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        lookAtItem(dirFd, &items[i]);
    }
}

void lookSideBySide(int dirFd, LookItem* items, size_t count)
{
    Helpers* h = count >= LOOK_PARALLEL_MIN ? theHelpers() : nullptr;
    if (h == nullptr) {
        for (size_t i = 0; i < count; i++) {
            lookAtItem(dirFd, &items[i]);
        }
        return;
    }
    for (size_t start = 0; start < count; start += BATCH_MAX) {
        h->run(dirFd, items + start, std::min(BATCH_MAX, count - start));
    }
}

} // namespace host
