/*
** scan.cpp - looking at many entries of one directory at once (scan.h).
**
** Sections
**   1. One look
**   2. The helper threads
**   3. scanEntries
*/
#include "platform/host/scan.h"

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
#include <thread>

#include "platform/host/dosattr.h"

namespace host {

/* ======================================================= 1. One look */

/* getxattrat(2), Linux 6.13: the value of an entry relative to a directory
** descriptor.  Older kernels say ENOSYS once; the full path serves then. */
#if defined(__x86_64__) || defined(__aarch64__)
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#endif

namespace {

struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

std::atomic<bool> noXattrAt{false};

} // namespace

static ssize_t readValue(int dirFd, const char* dirPath, const char* name, unsigned char* buf,
                         size_t size)
{
#ifdef SYS_getxattrat
    if (dirFd >= 0 && !noXattrAt.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
        long n;
        do {
            n = syscall(SYS_getxattrat, dirFd, name, 0, DOSATTRIB_NAME, &args, sizeof args);
        } while (n < 0 && errno == EINTR);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) {
            return static_cast<ssize_t>(n);
        }
        noXattrAt.store(true, std::memory_order_relaxed); /* (EPERM: a filter refused it) */
    }
#endif
    char path[PATH_MAX];
    size_t dirLen = strlen(dirPath);
    size_t nameLen = strlen(name);
    bool slash = dirLen > 0 && dirPath[dirLen - 1] == '/';
    if (dirLen + nameLen + 2 > sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(path, dirPath, dirLen);
    size_t at = dirLen;
    if (!slash) {
        path[at++] = '/';
    }
    memcpy(path + at, name, nameLen + 1);
    return ::getxattr(path, DOSATTRIB_NAME, buf, size);
}

static void lookAt(int dirFd, const char* dirPath, ScanItem* item)
{
    int r;
    if (dirFd >= 0) {
        r = ::fstatat(dirFd, item->name, &item->st, 0);
    } else {
        char path[PATH_MAX];
        size_t dirLen = strlen(dirPath);
        size_t nameLen = strlen(item->name);
        if (dirLen + nameLen + 2 > sizeof path) {
            errno = ENAMETOOLONG;
            r = -1;
        } else {
            memcpy(path, dirPath, dirLen);
            size_t at = dirLen;
            if (dirLen == 0 || dirPath[dirLen - 1] != '/') {
                path[at++] = '/';
            }
            memcpy(path + at, item->name, nameLen + 1);
            r = ::stat(path, &item->st);
        }
    }
    item->statError = r == 0 ? 0 : errno;
    item->valueSize = -1;
    item->valueError = 0;
    if (r == 0 && item->wantValue) {
        ssize_t n = readValue(dirFd, dirPath, item->name, item->value, sizeof item->value);
        item->valueSize = n;
        item->valueError = n < 0 ? errno : 0;
    }
}

/* ======================================================= 2. The helper threads */

namespace {

/* Items are handed out this many at a time. */
const uint64_t CHUNK = 4;

/* A helper that ran out of work watches for the next batch this long
** before it sleeps: waking a sleeping thread takes longer than the looks of
** a small directory. */
const int64_t SPIN_NS = 0;

static inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

static int64_t nowNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

/* A few threads that take items of the current batch until none are left.
** The batch is one word: its number, its size and the next item to hand
** out, so that a helper can only ever take an item of the batch it saw.
** They live as long as the process (never destroyed: no thread is left
** waiting on a destroyed condition at exit). */
class Helpers {
public:
    explicit Helpers(unsigned count)
    {
        for (unsigned i = 0; i < count; i++) {
            std::thread(&Helpers::work, this).detach();
        }
    }

    void run(int dirFd, const char* dirPath, ScanItem* items, size_t count)
    {
        dirFd_.store(dirFd, std::memory_order_relaxed);
        dirPath_.store(dirPath, std::memory_order_relaxed);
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
        ScanItem* items = items_.load(std::memory_order_relaxed);
        int fd = dirFd_.load(std::memory_order_relaxed);
        const char* path = dirPath_.load(std::memory_order_relaxed);
        uint64_t end = std::min(nextOf(t) + CHUNK, countOf(t));
        for (uint64_t i = nextOf(t); i < end; i++) {
            lookAt(fd, path, &items[i]);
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
        for (;;) {
            while (takeSome()) {
            }
            int64_t until = nowNs() + SPIN_NS;
            bool waiting = false;
            while (!waiting && nowNs() < until) {
                for (int i = 0; i < 64 && !waiting; i++) {
                    cpuRelax();
                    waiting = workWaiting();
                }
            }
            if (!waiting) {
                std::unique_lock<std::mutex> lock(mutex_);
                sleepers_++;
                wake_.wait(lock, [this] { return workWaiting(); });
                sleepers_--;
            }
        }
    }

    std::atomic<uint64_t> ticket_{0};
    std::atomic<size_t> done_{0};
    std::atomic<ScanItem*> items_{nullptr};
    std::atomic<int> dirFd_{-1};
    std::atomic<const char*> dirPath_{nullptr};
    std::atomic<unsigned> sleepers_{0};
    uint64_t serial_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
};

Helpers* helpers = nullptr;
bool helpersTried = false;

/* At most this many helpers: past that the file system's own locks, not
** the calls, set the pace. */
const unsigned HELPERS_MAX = 5;

/* A batch is at most this big (the ticket holds 16 bits of it). */
const size_t BATCH_MAX = 0x8000;

} // namespace

static Helpers* theHelpers()
{
    if (!helpersTried) {
        helpersTried = true;
        unsigned cpus = std::thread::hardware_concurrency();
        unsigned count = cpus > 1 ? std::min(cpus - 1, HELPERS_MAX) : 0;
        if (getenv("XX_HELPERS")) count = atoi(getenv("XX_HELPERS"));
        if (count > 0) {
            helpers = new Helpers(count); /* kept for the life of the process */
        }
    }
    return helpers;
}

/* ======================================================= 3. scanEntries */

void scanEntries(int dirFd, const char* dirPath, ScanItem* items, size_t count)
{
    Helpers* h = count >= SCAN_PARALLEL_MIN ? theHelpers() : nullptr;
    if (h == nullptr) {
        for (size_t i = 0; i < count; i++) {
            lookAt(dirFd, dirPath, &items[i]);
        }
        return;
    }
    for (size_t start = 0; start < count; start += BATCH_MAX) {
        h->run(dirFd, dirPath, items + start, std::min(BATCH_MAX, count - start));
    }
}

} // namespace host
