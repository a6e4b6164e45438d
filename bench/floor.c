/*
** floor.c - the least a tree walk of trax's kind can cost: only the system
** calls its rules need, nothing else.  bench/run times it beside trax.
**
**   floor list   ROOT [-j N]             one line a file: size, date, path
**   floor status ROOT [-j N]             the totals only
**   floor delete ROOT [-j N] -l LOG      delete every file and directory
**                                        below ROOT (ROOT itself stays)
**
** -j N: N helper threads read ahead of the walk (0, the default: none,
** everything on the one thread).  The output is byte-identical at every N.
**
** Per directory: openat(parent's descriptor, name, O_RDONLY|O_DIRECTORY|
** O_NOFOLLOW|O_CLOEXEC), fstat, getdents64 until it returns 0; the entries
** are sorted by name (bytes).  Per file (an entry that is not a directory):
** fstatat(AT_SYMLINK_NOFOLLOW) and the DOS attribute read: getxattrat(2) of
** user.DOSATTRIB relative to the held descriptor (Linux 6.13; one call, no
** path walk, the cheapest honest read), or where the kernel lacks it
** lgetxattr of /proc/self/fd/N/name.  Output goes out in depth-first order
** (a directory's files, then its subdirectories), through one buffer
** written when full.
**
** delete: for every file in the same order, the "del" line is written to
** standard output (one write a line), the log line appended to LOG (one
** write a line), the name looked at again in the held directory (fstatat,
** the act's look: the same inode as read) and unlinked (unlinkat); files
** carrying the read-only, hidden or system bit, or named with a leading dot
** (hidden), are kept, as DOS DEL keeps them.  Each directory is removed
** (unlinkat AT_REMOVEDIR) after its subtree, bottom-up; one still holding
** kept files stays.  Refuses a ROOT whose last component does not begin
** with "copy-": bench/run deletes only its own copies of a tree.
**
** Threads: they start once the walk has seen START_AFTER entries (a small
** tree is read by the walk alone).  Work units are jobs on one shared stack
** (last pushed, first taken: the helpers stay near the walk's path): read
** a directory (open, list, sort, name its subdirectories), or look at one
** range of LOOK_RANGE of a directory's files (fstatat, attribute, the
** lines).  Reading a directory pushes the looks at its files beyond the
** first range, then its subdirectories.  The walk's thread follows the tree
** depth first and does any job it needs that no helper has taken.  At most
** HELD_ENTRIES entries and a quarter of the soft RLIMIT_NOFILE descriptors
** are held ahead of the walk; helpers wait beyond that.  What a read keeps
** (names, lines, nodes) comes from its thread's own blocks and is never
** freed: the floor trades memory (about 300 bytes an entry) for no malloc
** arena traffic between threads.
*/
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#ifndef SYS_getxattrat
#if defined(__x86_64__) || defined(__aarch64__)
#define SYS_getxattrat 464
#endif
#endif

enum { LIST, STATUS, DELETE };
enum { QUEUED, TAKEN, DONE };

#define HELD_ENTRIES 50000
#define START_AFTER 256
#define LOOK_RANGE 256
#define ATTR_NAME "user.DOSATTRIB"

struct file {
    const char* name;
    uint64_t size;
    int64_t mtime;
    ino_t ino;
    int keep;
    int gone; /* vanished before the look */
};

struct range {
    _Atomic int state;
    char* out; /* LIST: its lines */
    size_t outlen;
};

struct node {
    struct node* parent;
    char* name; /* in the parent */
    char* path; /* from ROOT, ending in '/' (ROOT itself: "") */
    int fd;
    _Atomic int state; /* of the read */
    int err;           /* errno of the open or read */
    /* what the read found, valid once the read is DONE */
    char* names; /* the names, one block */
    struct file* files;
    uint32_t nfiles;
    struct range* ranges; /* the looks at the files, LOOK_RANGE each */
    uint32_t nranges;
    struct node** kids;
    uint32_t nkids;
    uint32_t held; /* entries counted against the limit */
};

struct job {
    struct node* n;
    int32_t range; /* -1: read the directory */
};

static int mode;
static int helpers;
static const char* root_path;
static int log_fd = -1;
static atomic_int no_xattrat;

/* the shared stack of jobs, and the limit on what is held */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t work_cv = PTHREAD_COND_INITIALIZER;
static pthread_cond_t main_cv = PTHREAD_COND_INITIALIZER;
static struct job* stack;
static size_t stack_len, stack_cap;
static atomic_int idle, limit_waiters;
static int quitting;
static atomic_long held_entries, held_fds;
static long fd_limit;
static _Atomic int* _Atomic main_waits; /* the state the walk sleeps on */
static pthread_t* tids;
static atomic_int started;

static void die(const char* what)
{
    fprintf(stderr, "floor: %s: %s\n", what, strerror(errno));
    exit(2);
}

static void* xmalloc(size_t n)
{
    void* p = malloc(n ? n : 1);
    if (!p) {
        die("malloc");
    }
    return p;
}

static void* xcalloc(size_t n, size_t size)
{
    void* p = calloc(n ? n : 1, size);
    if (!p) {
        die("calloc");
    }
    return p;
}

/* ------------------------------------------------------------ output */

static char obuf[1 << 18];
static size_t olen;

static void flush_out(void)
{
    size_t at = 0;
    while (at < olen) {
        ssize_t n = write(1, obuf + at, olen - at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            die("write");
        }
        at += (size_t)n;
    }
    olen = 0;
}

static void put(const char* s, size_t n)
{
    if (olen + n > sizeof obuf) {
        flush_out();
    }
    if (n > sizeof obuf) {
        if (write(1, s, n) < 0) {
            die("write");
        }
        return;
    }
    memcpy(obuf + olen, s, n);
    olen += n;
}

static void write_all(int fd, const char* s, size_t n)
{
    while (n) {
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            die("write");
        }
        s += w;
        n -= (size_t)w;
    }
}

/* ------------------------------------------------------------ formatting */

/* Local time by the offset of its hour, each hour's offset asked of
** localtime_r once (zones change offset on the hour). */
struct hour_cache {
    int64_t hour;
    long off;
};

static long local_offset(struct hour_cache* c, int64_t t)
{
    int64_t h = t >= 0 ? t / 3600 : -((-t + 3599) / 3600);
    struct hour_cache* e = &c[(uint64_t)h & 255];
    if (e->hour != h) {
        time_t tt = (time_t)t;
        struct tm tm;
        localtime_r(&tt, &tm);
        e->hour = h;
        e->off = tm.tm_gmtoff;
    }
    return e->off;
}

static char* digits(char* p, uint64_t v, int width, char pad)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < width; i++) {
        *p++ = pad;
    }
    while (n) {
        *p++ = tmp[--n];
    }
    return p;
}

/* "  size YYYY-MM-DD HH:MM path" */
static char* format_line(char* p, const struct file* f, const char* path,
                         struct hour_cache* hc)
{
    int64_t t = f->mtime + local_offset(hc, f->mtime);
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    /* civil date from days since 1970-01-01 (Hinnant) */
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    p = digits(p, f->size, 12, ' ');
    *p++ = ' ';
    p = digits(p, (uint64_t)(y < 0 ? 0 : y), 4, '0');
    *p++ = '-';
    p = digits(p, (uint64_t)m, 2, '0');
    *p++ = '-';
    p = digits(p, (uint64_t)d, 2, '0');
    *p++ = ' ';
    p = digits(p, (uint64_t)(secs / 3600), 2, '0');
    *p++ = ':';
    p = digits(p, (uint64_t)(secs / 60 % 60), 2, '0');
    *p++ = ' ';
    size_t n = strlen(path);
    memcpy(p, path, n);
    p += n;
    n = strlen(f->name);
    memcpy(p, f->name, n);
    p += n;
    *p++ = '\n';
    return p;
}

/* ------------------------------------------------------------ reading */

struct xattr_args {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

static int read_attr(int dirfd, const char* name)
{
    char value[64];
    ssize_t n = -1;
#ifdef SYS_getxattrat
    if (!atomic_load_explicit(&no_xattrat, memory_order_relaxed)) {
        struct xattr_args a = {(uintptr_t)value, sizeof value - 1, 0};
        n = syscall(SYS_getxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, ATTR_NAME, &a, sizeof a);
        if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
            atomic_store(&no_xattrat, 1);
        } else {
            goto got;
        }
    }
#endif
    {
        char path[4200];
        snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirfd, name);
        n = lgetxattr(path, ATTR_NAME, value, sizeof value - 1);
    }
#ifdef SYS_getxattrat
got:
#endif
    if (n < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
        return 0;
    }
    value[n] = 0;
    return (int)(strtoul(value + 2, NULL, 16) & 0xFF);
}

struct name_ref {
    const char* name;
    unsigned char type;
};

static int by_name(const void* a, const void* b)
{
    return strcmp(((const struct name_ref*)a)->name, ((const struct name_ref*)b)->name);
}

struct name_off {
    size_t off;
    unsigned char type;
};

/* one a thread: the getdents buffer and the scratch space of a read */
struct reader {
    char dents[1 << 16];
    struct hour_cache hours[256];
    char* names;
    size_t names_cap;
    struct name_off* refs;
    size_t refs_cap;
    int walk; /* the walk's own */
    char* arena; /* what a read keeps, carved from blocks never freed */
    size_t arena_left;
};

/* Memory a read keeps comes from its thread's own blocks and is never
** given back: a free on the walk's thread of what a helper allocated would
** take the helper's malloc arena lock each time. */
#define ARENA_BLOCK (1 << 20)

static void* keep(struct reader* r, size_t n)
{
    n = (n + 15) & ~(size_t)15;
    if (n > r->arena_left) {
        size_t size = n > ARENA_BLOCK ? n : ARENA_BLOCK;
        r->arena = xmalloc(size);
        r->arena_left = size;
    }
    void* p = r->arena;
    r->arena += n;
    r->arena_left -= n;
    return p;
}

static void* keep_zeroed(struct reader* r, size_t n)
{
    void* p = keep(r, n);
    memset(p, 0, n);
    return p;
}

static struct reader* new_reader(int walk)
{
    struct reader* r = xcalloc(1, sizeof *r);
    memset(r->hours, 0xff, sizeof r->hours);
    r->walk = walk;
    return r;
}

static void push(struct node* n);
static void start_helpers(void);
static uint64_t seen;

/* The look at one range of a directory's files, and its lines. */
static void look(struct node* n, uint32_t ri, struct reader* r)
{
    uint32_t a = ri * LOOK_RANGE, b = a + LOOK_RANGE;
    if (b > n->nfiles || !helpers) {
        b = n->nfiles;
    }
    for (uint32_t i = a; i < b; i++) {
        struct file* f = &n->files[i];
        struct stat fs;
        if (fstatat(n->fd, f->name, &fs, AT_SYMLINK_NOFOLLOW) < 0 || S_ISDIR(fs.st_mode)) {
            f->gone = 1;
            continue;
        }
        int attr = read_attr(n->fd, f->name);
        f->size = (uint64_t)fs.st_size;
        f->mtime = fs.st_mtime;
        f->ino = fs.st_ino;
        f->keep = (attr & 0x07) != 0 || f->name[0] == '.';
    }
    struct range* rg = &n->ranges[ri];
    if (mode == LIST && b > a) {
        size_t plen = strlen(n->path), need = 0;
        for (uint32_t i = a; i < b; i++) {
            need += plen + strlen(n->files[i].name) + 40;
        }
        rg->out = keep(r, need);
        char* p = rg->out;
        for (uint32_t i = a; i < b; i++) {
            if (!n->files[i].gone) {
                p = format_line(p, &n->files[i], n->path, r->hours);
            }
        }
        rg->outlen = (size_t)(p - rg->out);
    }
}

/* Opens and lists one directory; its files are split into ranges to look
** at, its subdirectories become nodes. */
static void read_dir(struct node* n, struct reader* r)
{
    int fd = n->parent ? openat(n->parent->fd, n->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : open(root_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    n->fd = fd;
    if (fd < 0) {
        n->err = errno;
        return;
    }
    atomic_fetch_add(&held_fds, 1);
    struct stat st;
    if (fstat(fd, &st) < 0) {
        n->err = errno;
        return;
    }
    size_t used = 0, count = 0;
    for (;;) {
        long got = syscall(SYS_getdents64, fd, r->dents, sizeof r->dents);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            n->err = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        for (long at = 0; at < got;) {
            struct dirent64* d = (struct dirent64*)(r->dents + at);
            at += d->d_reclen;
            const char* nm = d->d_name;
            if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0))) {
                continue;
            }
            size_t len = strlen(nm) + 1;
            if (used + len > r->names_cap) {
                r->names_cap = (used + len) * 2;
                r->names = realloc(r->names, r->names_cap);
                if (!r->names) {
                    die("realloc");
                }
            }
            memcpy(r->names + used, nm, len);
            if (count == r->refs_cap) {
                r->refs_cap = r->refs_cap ? r->refs_cap * 2 : 256;
                r->refs = realloc(r->refs, r->refs_cap * sizeof *r->refs);
                if (!r->refs) {
                    die("realloc");
                }
            }
            r->refs[count].off = used;
            r->refs[count].type = d->d_type;
            count++;
            used += len;
        }
    }
    /* the names kept for good, in one block of their own size */
    char* names = keep(r, used);
    memcpy(names, r->names, used);
    n->names = names;
    struct name_ref* sorted = xmalloc(count * sizeof *sorted);
    for (size_t i = 0; i < count; i++) {
        sorted[i].name = names + r->refs[i].off;
        sorted[i].type = r->refs[i].type;
    }
    qsort(sorted, count, sizeof *sorted, by_name);
    size_t ndirs = 0;
    n->files = keep(r, count * sizeof *n->files);
    for (size_t i = 0; i < count; i++) {
        if (sorted[i].type == DT_UNKNOWN) {
            /* a file system that does not tell: one look more */
            struct stat fs;
            if (fstatat(fd, sorted[i].name, &fs, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(fs.st_mode)) {
                sorted[i].type = DT_DIR;
            }
        }
        if (sorted[i].type == DT_DIR) {
            ndirs++;
            continue;
        }
        struct file* f = &n->files[n->nfiles++];
        memset(f, 0, sizeof *f);
        f->name = sorted[i].name;
    }
    n->kids = keep(r, ndirs * sizeof *n->kids);
    size_t plen = strlen(n->path);
    for (size_t i = 0; i < count; i++) {
        if (sorted[i].type != DT_DIR) {
            continue;
        }
        struct node* k = keep_zeroed(r, sizeof *k);
        size_t len = strlen(sorted[i].name);
        k->parent = n;
        k->name = (char*)sorted[i].name;
        k->path = keep(r, plen + len + 2);
        memcpy(k->path, n->path, plen);
        memcpy(k->path + plen, sorted[i].name, len);
        k->path[plen + len] = '/';
        k->path[plen + len + 1] = 0;
        k->fd = -1;
        n->kids[n->nkids++] = k;
    }
    free(sorted);
    n->nranges = !n->nfiles ? 0 : helpers ? (n->nfiles + LOOK_RANGE - 1) / LOOK_RANGE : 1;
    n->ranges = keep_zeroed(r, n->nranges * sizeof *n->ranges);
    n->held = (uint32_t)count + 1;
    atomic_fetch_add(&held_entries, (long)n->held);
    if (r->walk) {
        seen += n->held;
        if (helpers && !started && seen > START_AFTER) {
            start_helpers();
        }
    }
    if (helpers) {
        push(n);
    }
    /* the first range here and now */
    if (n->nranges) {
        int want = QUEUED;
        if (atomic_compare_exchange_strong(&n->ranges[0].state, &want, TAKEN)) {
            look(n, 0, r);
            atomic_store(&n->ranges[0].state, DONE);
        }
    }
}

/* ------------------------------------------------------------ helpers */

static int over_limit(void)
{
    return atomic_load(&held_entries) > HELD_ENTRIES || atomic_load(&held_fds) > fd_limit;
}

/* Helpers held back wake when a quarter of the limit is free again, not at
** each entry the walk lets go. */
static int well_below_limit(void)
{
    return atomic_load(&held_entries) < HELD_ENTRIES * 3 / 4 &&
           atomic_load(&held_fds) < fd_limit * 3 / 4;
}

/* A directory's jobs: the looks beyond its first range on top (the walk
** needs the files first), its subdirectories below, the first on top. */
static void push(struct node* n)
{
    uint32_t jobs = n->nkids + (n->nranges ? n->nranges - 1 : 0);
    if (!jobs) {
        return;
    }
    pthread_mutex_lock(&lock);
    if (stack_len + jobs > stack_cap) {
        while (stack_len + jobs > stack_cap) {
            stack_cap = stack_cap ? stack_cap * 2 : 1024;
        }
        stack = realloc(stack, stack_cap * sizeof *stack);
        if (!stack) {
            die("realloc");
        }
    }
    for (uint32_t i = n->nkids; i-- > 0;) {
        stack[stack_len++] = (struct job){n->kids[i], -1};
    }
    for (uint32_t i = n->nranges; i-- > 1;) {
        stack[stack_len++] = (struct job){n, (int32_t)i};
    }
    /* as many helpers woken as there are new jobs, no more */
    for (uint32_t i = 0, w = (uint32_t)(idle - limit_waiters); i < jobs && i < w; i++) {
        pthread_cond_signal(&work_cv);
    }
    pthread_mutex_unlock(&lock);
}

static void finish(_Atomic int* state)
{
    atomic_store(state, DONE);
    if (atomic_load(&main_waits) == state) {
        pthread_mutex_lock(&lock);
        pthread_cond_signal(&main_cv);
        pthread_mutex_unlock(&lock);
    }
}

static void* helper(void* unused)
{
    (void)unused;
    struct reader* r = new_reader(0);
    for (;;) {
        pthread_mutex_lock(&lock);
        while (!quitting && (stack_len == 0 || over_limit())) {
            int limited = stack_len != 0;
            idle++;
            limit_waiters += limited;
            pthread_cond_wait(&work_cv, &lock);
            limit_waiters -= limited;
            idle--;
        }
        if (quitting) {
            pthread_mutex_unlock(&lock);
            break;
        }
        struct job j = stack[--stack_len];
        pthread_mutex_unlock(&lock);
        _Atomic int* state = j.range < 0 ? &j.n->state : &j.n->ranges[j.range].state;
        int want = QUEUED;
        if (atomic_compare_exchange_strong(state, &want, TAKEN)) {
            if (j.range < 0) {
                read_dir(j.n, r);
            } else {
                look(j.n, (uint32_t)j.range, r);
            }
            finish(state);
        }
    }
    free(r);
    return NULL;
}

static void start_helpers(void)
{
    started = 1;
    for (int i = 0; i < helpers; i++) {
        if (pthread_create(&tids[i], NULL, helper, NULL) != 0) {
            die("pthread_create");
        }
    }
}

/* ------------------------------------------------------------ the walk */

static struct reader* walk_reader;
static uint64_t total_files, total_bytes, removed, kept, failed;

/* Until the job is done: done by the walk itself if no helper took it. */
static int claim(_Atomic int* state)
{
    int want = QUEUED;
    if (atomic_compare_exchange_strong(state, &want, TAKEN)) {
        return 1;
    }
    for (int spin = 0; spin < 4000; spin++) {
        if (atomic_load(state) == DONE) {
            return 0;
        }
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }
    pthread_mutex_lock(&lock);
    atomic_store(&main_waits, state);
    while (atomic_load(state) != DONE) {
        pthread_cond_wait(&main_cv, &lock);
    }
    atomic_store(&main_waits, NULL);
    pthread_mutex_unlock(&lock);
    return 0;
}

static void need(struct node* n)
{
    if (claim(&n->state)) {
        read_dir(n, walk_reader);
        atomic_store(&n->state, DONE);
    }
    for (uint32_t i = 0; i < n->nranges; i++) {
        if (claim(&n->ranges[i].state)) {
            look(n, i, walk_reader);
            atomic_store(&n->ranges[i].state, DONE);
        }
    }
}

static void act(struct node* n, const struct file* f)
{
    char line[8192];
    size_t plen = strlen(n->path), len = strlen(f->name);
    if (plen + len + 8 > sizeof line) {
        failed++;
        return;
    }
    memcpy(line, "del ", 4);
    memcpy(line + 4, n->path, plen);
    memcpy(line + 4 + plen, f->name, len);
    size_t at = 4 + plen + len;
    line[at] = '\n';
    write_all(1, line, at + 1);
    line[at] = '\r';
    line[at + 1] = '\n';
    write_all(log_fd, line, at + 2);
    struct stat st;
    if (fstatat(n->fd, f->name, &st, AT_SYMLINK_NOFOLLOW) < 0 || st.st_ino != f->ino ||
        S_ISDIR(st.st_mode)) {
        failed++;
        return;
    }
    if (f->keep) {
        kept++;
        return;
    }
    if (unlinkat(n->fd, f->name, 0) < 0) {
        failed++;
        return;
    }
    removed++;
}

static void walk(struct node* n)
{
    need(n);
    if (n->err) {
        fprintf(stderr, "floor: %s/%s: %s\n", root_path, n->path, strerror(n->err));
        failed++;
    }
    for (uint32_t i = 0; i < n->nfiles; i++) {
        if (!n->files[i].gone) {
            total_files++;
            total_bytes += n->files[i].size;
        }
    }
    if (mode == LIST) {
        for (uint32_t i = 0; i < n->nranges; i++) {
            put(n->ranges[i].out, n->ranges[i].outlen);
        }
    } else if (mode == DELETE) {
        for (uint32_t i = 0; i < n->nfiles; i++) {
            if (!n->files[i].gone) {
                act(n, &n->files[i]);
            }
        }
    }
    for (uint32_t i = 0; i < n->nkids; i++) {
        struct node* k = n->kids[i];
        walk(k);
        if (mode == DELETE && k->fd >= 0) {
            if (unlinkat(n->fd, k->name, AT_REMOVEDIR) == 0) {
                removed++;
            } else {
                kept++;
            }
        }
    }
    if (n->fd >= 0) {
        close(n->fd);
        atomic_fetch_sub(&held_fds, 1);
    }
    atomic_fetch_sub(&held_entries, (long)n->held);
    if (started && atomic_load(&limit_waiters) && well_below_limit()) {
        pthread_mutex_lock(&lock);
        if (limit_waiters && well_below_limit()) {
            pthread_cond_broadcast(&work_cv);
        }
        pthread_mutex_unlock(&lock);
    }
    /* the node, its names and its ranges' states stay (in the reader's
    ** blocks): a job on the stack that another thread did may still point
    ** at them */
}

static void usage(void)
{
    fprintf(stderr, "usage: floor list|status|delete ROOT [-j HELPERS] [-l LOG]\n");
    exit(2);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        usage();
    }
    if (!strcmp(argv[1], "list")) {
        mode = LIST;
    } else if (!strcmp(argv[1], "status")) {
        mode = STATUS;
    } else if (!strcmp(argv[1], "delete")) {
        mode = DELETE;
    } else {
        usage();
    }
    root_path = argv[2];
    const char* log_path = NULL;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "-j") && i + 1 < argc) {
            helpers = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "-l") && i + 1 < argc) {
            log_path = argv[++i];
        } else {
            usage();
        }
    }
    if (helpers < 0) {
        helpers = 0;
    }
    if (mode == DELETE) {
        size_t len = strlen(root_path);
        while (len > 1 && root_path[len - 1] == '/') {
            len--;
        }
        const char* base = root_path;
        for (size_t i = 0; i < len; i++) {
            if (root_path[i] == '/' && i + 1 < len) {
                base = root_path + i + 1;
            }
        }
        if (strncmp(base, "copy-", 5) != 0 || !log_path) {
            fprintf(stderr, "floor: delete works only on a directory named copy-*, with -l LOG\n");
            return 2;
        }
        log_fd = open(log_path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0) {
            die(log_path);
        }
    }
    struct rlimit rl;
    fd_limit = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                   ? (long)rl.rlim_cur / 4
                   : 256;
    walk_reader = new_reader(1);
    tids = xmalloc((size_t)(helpers > 0 ? helpers : 1) * sizeof *tids);

    struct node* top = xcalloc(1, sizeof *top);
    top->path = "";
    top->fd = -1;
    walk(top);
    if (mode == DELETE) {
        fprintf(stderr, "floor: removed %llu, kept %llu, failed %llu\n",
                (unsigned long long)removed, (unsigned long long)kept,
                (unsigned long long)failed);
    } else {
        char tail[64];
        char* p = digits(tail, total_files, 0, ' ');
        memcpy(p, " files ", 7);
        p = digits(p + 7, total_bytes, 0, ' ');
        memcpy(p, " bytes\n", 7);
        put(tail, (size_t)(p + 7 - tail));
    }
    flush_out();
    if (started) {
        pthread_mutex_lock(&lock);
        quitting = 1;
        pthread_cond_broadcast(&work_cv);
        pthread_mutex_unlock(&lock);
        for (int i = 0; i < helpers; i++) {
            pthread_join(tids[i], NULL);
        }
    }
    return failed && mode != DELETE ? 1 : 0;
}
