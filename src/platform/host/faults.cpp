/*
** faults.cpp - the failures TRAX_FAULTS asks for (see faults.h).
**
** Compiled to nothing unless TRAX_FAULT_INJECTION is defined: the shipped
** trax holds none of it.
*/
#include "platform/host/faults.h"
#include "platform/host/console/text.h"
#include "platform/host/sys.h"

#ifdef TRAX_FAULT_INJECTION

#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostfaults {

namespace {

// A word a rule can start with. Two words may share an operation: write and full differ only in
// their default error (EIO, ENOSPC), vanish and chdir only in dirsOnly.
struct OperationName {
    const char* name;
    Operation op;
    int error;      /* the error a failure gives unless the rule names one */
    bool dirsOnly;  /* chdir: looks at directories only */
};

const OperationName OPERATIONS[] = {
    {"open", OP_OPEN, EACCES, false},       {"write", OP_WRITE, EIO, false},
    {"full", OP_WRITE, ENOSPC, false},      {"close", OP_CLOSE, EIO, false},
    {"rename", OP_RENAME, EACCES, false},   {"delete", OP_DELETE, EACCES, false},
    {"rmdir", OP_RMDIR, EBUSY, false},      {"opendir", OP_OPENDIR, EACCES, false},
    {"diskfree", OP_DISKFREE, EIO, false},  {"vanish", OP_LOOK, 0, false},
    {"chdir", OP_LOOK, 0, true},            {"memory", OP_MEMORY, ENOMEM, false},
};

// Indexed by the Operation value, so the order here must follow the enum; an operation added there
// needs its text at the same position.
const char* const OP_TEXT[] = {"open",    "write",   "close",    "rename", "delete",
                               "rmdir",   "opendir", "diskfree", "look",   "memory"};

struct ErrorName {
    const char* name;
    int error;
};

const ErrorName ERRORS[] = {
    {"EACCES", EACCES}, {"EPERM", EPERM},   {"EIO", EIO},         {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"ENOENT", ENOENT},   {"EEXIST", EEXIST},
    {"EBUSY", EBUSY},   {"ENOTEMPTY", ENOTEMPTY}, {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR},
    {"EINVAL", EINVAL}, {"EXDEV", EXDEV},   {"EMFILE", EMFILE},   {"ENFILE", ENFILE},
    {"ENAMETOOLONG", ENAMETOOLONG}, {"EINTR", EINTR}, {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM},
};

struct Rule {
    Operation op;
    bool dirsOnly;
    std::string pattern; /* "*" for every call */
    bool wholePath;      /* the pattern holds a '/' */
    long nth;            /* 0: every matching call */
    bool onwards;        /* @N+: the N-th and every later one */
    int error;
    long seen = 0;       /* matching calls so far */
};

struct State {
    std::vector<Rule> rules;
    bool trace = false;
    // A descriptor number is reused after a close, so closed must drop its entry, or a later pipe
    // with the same number would be taken for the file.
    std::map<int, std::string> descriptors; /* what openFile gave, by descriptor */
};

// Built on the first call, so Reader can fill it during static initialization.
State& state()
{
    static State& s = *new State(); /* never destroyed: helper threads may ask at exit */
    return s;
}

// Since this never returns, parseError needs no return after its last call and parseRule can go on
// without checking the operation again.
[[noreturn]] void malformed(const std::string& rule, const char* why)
{
    fprintf(stderr, "trax: TRAX_FAULTS: \"%s\": %s\n", rule.c_str(), why);
    exit(1);
}

bool parseCount(const std::string& text, long* out)
{
    // Digits only, so signs and blanks are refused; nine of them at most (999999999) fit even a
    // 32-bit long, so atol cannot overflow. Zero is turned down by the return below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *out = atol(text.c_str());
    return *out > 0;
}

int parseError(const std::string& rule, const std::string& text)
{
    // A positive number is taken as it stands, without a look at ERRORS; "0" is no count, matches
    // no name and so ends the program.
    long number;
    if (parseCount(text, &number)) {
        return static_cast<int>(number);
    }
    for (const ErrorName& e : ERRORS) {
        if (strcasecmp(e.name, text.c_str()) == 0) {
            return e.error;
        }
    }
    malformed(rule, "unknown error name");
}

// Cuts the rule from its end: "write:*.LOG@2+=ENOSPC" loses "=ENOSPC" first, then "@2+", which
// leaves "*.LOG" as the pattern with nth 2 and onwards set. The '=' has to go before the '@', or
// the count would still carry the error text.
Rule parseRule(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        malformed(text, "expected OPERATION:TARGET[@N[+]][=ERRNO]");
    }
    std::string opName = text.substr(0, colon);
    const OperationName* op = nullptr;
    for (const OperationName& o : OPERATIONS) {
        if (strcasecmp(o.name, opName.c_str()) == 0) {
            op = &o;
        }
    }
    if (op == nullptr) {
        malformed(text, "unknown operation");
    }
    // The braces zero nth and onwards, so a rule without '@' keeps nth 0 and means every matching
    // call.
    Rule rule{};
    rule.op = op->op;
    rule.dirsOnly = op->dirsOnly;
    rule.error = op->error;
    std::string rest = text.substr(colon + 1);
    size_t eq = rest.find('=');
    if (eq != std::string::npos) {
        if (rule.op == OP_LOOK) {
            malformed(text, "vanish and chdir fail nothing: no error to give");
        }
        rule.error = parseError(text, rest.substr(eq + 1));
        rest.resize(eq);
    }
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string count = rest.substr(at + 1);
        if (!count.empty() && count.back() == '+') {
            rule.onwards = true;
            count.pop_back();
        }
        if (!parseCount(count, &rule.nth)) {
            malformed(text, "@ must be followed by a count from 1");
        }
        rest.resize(at);
    }
    long number;
    // "open:3" becomes pattern "*" with nth 3. A target of "0" is not a count and is kept as a
    // name pattern.
    if (parseCount(rest, &number)) {
        if (at != std::string::npos) {
            malformed(text, "a numbered call takes no @");
        }
        rule.pattern = "*";
        rule.nth = number;
    } else if (rest.empty()) {
        malformed(text, "no target: a number, * or a name");
    } else {
        rule.pattern = rest;
    }
    // Without this, "vanish:*" would delete every entry looked at instead of the first one.
    if (rule.op == OP_LOOK && rule.nth == 0) {
        rule.nth = 1;
    }
    rule.wholePath = rule.pattern.find('/') != std::string::npos;
    return rule;
}

/* The rules of TRAX_FAULTS, read before main runs. */
struct Reader {
    Reader()
    {
        const char* value = getenv("TRAX_FAULTS");
        if (value == nullptr) {
            return;
        }
        for (const std::string& one : host::splitList(value, ';')) {
            if (one.empty()) {
                continue;
            }
            // Compared exactly, unlike operation names: "TRACE" goes on to parseRule, which finds
            // no colon and ends the program.
            if (one == "trace") {
                state().trace = true;
            } else {
                state().rules.push_back(parseRule(one));
            }
        }
    }
};

// Exists for its constructor alone; without this object no rule would be read.
const Reader reader;

char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/* Glob match without regard to ASCII case: '*' any run, '?' one character. */
bool globMatches(const char* p, const char* s)
{
    // star is the last '*' met and resume the place in s where its run ends. On a mismatch that
    // run grows by one character and matching starts again behind the star: for "*.LOG" and
    // "A.B.LOG" the first '.' fits, 'L' against 'B' does not, and the star then grows to cover
    // "A.B".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s != 0) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p != 0 && (*p == '?' || lowerChar(*p) == lowerChar(*s))) {
            p++;
            s++;
        } else if (star != nullptr) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "OUT*" fits "OUT".
    while (*p == '*') {
        p++;
    }
    return *p == 0;
}

bool targetMatches(const Rule& rule, const char* path)
{
    // Tested before the null check, so a "*" rule also counts calls whose path is not known; a
    // named pattern never matches those.
    if (rule.pattern == "*") {
        return true;
    }
    if (path == nullptr) {
        return false;
    }
    // globMatches gives '/' no special meaning, so a '*' here can span several directories.
    if (rule.wholePath) {
        return globMatches(rule.pattern.c_str(), path);
    }
    const char* slash = strrchr(path, '/');
    return globMatches(rule.pattern.c_str(), slash != nullptr ? slash + 1 : path);
}

/* Counts the call against the rule; true when this one is meant. */
bool fires(Rule& rule, Operation op, const char* path)
{
    // A call that does not match leaves seen alone: N counts matching calls, not all calls of the
    // operation.
    if (rule.op != op || !targetMatches(rule, path)) {
        return false;
    }
    rule.seen++;
    return rule.nth == 0 || rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth);
}

void trace(Operation op, const char* path)
{
    if (state().trace) {
        fprintf(stderr, "fault-trace %s %s\n", OP_TEXT[op], path != nullptr ? path : "?");
    }
}

int removeOne(const char* path, const struct stat*, int type, struct FTW*)
{
    // The depth-first walk reports a directory as FTW_DP after its contents, when rmdir can find
    // it empty. A nonzero result stops the walk.
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

} // namespace

/* Every rule and descriptor is the walk's and the helpers' alike. */
std::recursive_mutex& faultsLock()
{
    // Recursive because failureOnFd calls failure with the lock held; a plain mutex would deadlock
    // there. Never destroyed, like the state.
    static std::recursive_mutex& m = *new std::recursive_mutex();
    return m;
}

int failure(Operation op, const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    if (hostsys::onHelperThread()) {
        /* Only the walk's own calls count; a helper leaves every entry a
        ** rule names to the walk, which reads it itself. */
        for (const Rule& rule : state().rules) {
            // The operation is not compared: even "delete:X" gives a helper EAGAIN for X whatever
            // it was doing. Neither seen nor the trace is touched.
            if (targetMatches(rule, path)) {
                return EAGAIN;
            }
        }
        return 0;
    }
    trace(op, path);
    int error = 0;
    for (Rule& rule : state().rules) {
        // fires must come first, so that each rule counts the call even when an earlier one has
        // set the error. With "open:*@1=EIO;open:*@2" the first open gives EIO and the second
        // EACCES; tested the other way round, the second rule would miss the first call. The
        // earliest firing rule gives the error.
        if (fires(rule, op, path) && error == 0) {
            error = rule.error;
        }
    }
    return error;
}

int failureOnFd(Operation op, int fd)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    auto it = state().descriptors.find(fd);
    if (it == state().descriptors.end()) {
        return 0; /* the console, a pipe: never failed */
    }
    // The lock is still held, so closed cannot erase the string while failure reads it.
    return failure(op, it->second.c_str());
}

void opened(int fd, const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    if (fd >= 0) {
        state().descriptors[fd] = path;
    }
}

void closed(int fd)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    state().descriptors.erase(fd);
}

/* The host path of entry `name` of the directory open as `dirFd`. */
static std::string pathAt(int dirFd, const char* name)
{
    char link[64];
    char dir[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    ssize_t n = ::readlink(link, dir, sizeof dir - 1);
    // readlink adds no terminating zero, hence the explicit length. If it fails, "?" stands for
    // the directory and patterns on the last component still match.
    std::string path = n > 0 ? std::string(dir, static_cast<size_t>(n)) : std::string("?");
    if (strcmp(name, ".") == 0) {
        return path;
    }
    // Keeps an entry of the root as "/A" rather than "//A".
    if (path != "/") {
        path += '/';
    }
    return path + name;
}

int failureAt(Operation op, int dirFd, const char* name)
{
    return failure(op, pathAt(dirFd, name).c_str());
}

void openedAt(int fd, int dirFd, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    if (fd >= 0 && !hostsys::onHelperThread()) {
        state().descriptors[fd] = pathAt(dirFd, name);
    }
}

static void traceAt(const char* what, int dirFd, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(faultsLock());
    if (state().trace) {
        fprintf(stderr, "fault-trace %s %s\n", what, pathAt(dirFd, name).c_str());
    }
}

void statedAt(int dirFd, const char* name) { traceAt("stat", dirFd, name); }

void xattrReadAt(int dirFd, const char* name) { traceAt("dosattrib", dirFd, name); }

void lookedAt(int dirFd, const char* name, bool isDir)
{
    // Only the file type is filled in, as looked reads nothing else of it.
    struct stat st {};
    st.st_mode = isDir ? S_IFDIR : S_IFREG;
    looked(pathAt(dirFd, name).c_str(), st);
}

void looked(const char* path, const struct stat& st)
{
    trace(OP_LOOK, path);
    bool dir = S_ISDIR(st.st_mode);
    bool remove = false;
    for (Rule& rule : state().rules) {
        // The kind is checked before fires, so files do not use up a chdir count: with
        // "chdir:*@2", a file and then two directories remove the second directory. The loop goes
        // on after a hit to let later rules count this look too.
        if (rule.op == OP_LOOK && (dir || !rule.dirsOnly) && fires(rule, OP_LOOK, path)) {
            remove = true;
        }
    }
    if (!remove) {
        return;
    }
    // The removal has to stay unnoticed by the caller, so whatever it does to errno is undone and
    // its result is dropped.
    int saved = errno;
    if (dir) {
        ::nftw(path, removeOne, 16, FTW_DEPTH | FTW_PHYS);
    } else {
        ::unlink(path);
    }
    errno = saved;
}

} // namespace hostfaults

#endif
