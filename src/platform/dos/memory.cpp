/*
** memory.cpp - the memory and string functions of <cstring>, which the core
** calls and the compiler emits for copies and clears of records.
**
** Every pointer is an offset into DS (= ES), so the string instructions
** work on them directly.  The copies are written with those instructions,
** not as loops the compiler could turn back into calls of themselves.
*/
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n)
{
    void* d = dst;
    asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t n)
{
    if (dst <= src || (const char*)dst >= (const char*)src + n) {
        return memcpy(dst, src, n);
    }
    /* Overlapping, destination above: copy from the last byte down. */
    void* d = (char*)dst + n - 1;
    const void* s = (const char*)src + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int c, size_t n)
{
    void* d = dst;
    asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (size_t i = 0; i < n; i++) {
        if (p[i] != q[i]) {
            return p[i] < q[i] ? -1 : 1;
        }
    }
    return 0;
}

size_t strlen(const char* s)
{
    size_t n = 0;
    while (s[n] != 0) {
        n++;
    }
    return n;
}

char* strcpy(char* dst, const char* src)
{
    return (char*)memcpy(dst, src, strlen(src) + 1);
}

char* strcat(char* dst, const char* src)
{
    strcpy(dst + strlen(dst), src);
    return dst;
}

int strcmp(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    while (*p != 0 && *p == *q) {
        p++;
        q++;
    }
    return *p == *q ? 0 : (*p < *q ? -1 : 1);
}

int strncmp(const char* a, const char* b, size_t n)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (size_t i = 0; i < n; i++) {
        if (p[i] != q[i]) {
            return p[i] < q[i] ? -1 : 1;
        }
        if (p[i] == 0) {
            return 0;
        }
    }
    return 0;
}

char* strchr(const char* s, int c)
{
    char wanted = (char)c;
    for (;; s++) {
        if (*s == wanted) {
            return (char*)s;
        }
        if (*s == 0) {
            return 0;
        }
    }
}

char* strrchr(const char* s, int c)
{
    char wanted = (char)c;
    const char* found = 0;
    for (;; s++) {
        if (*s == wanted) {
            found = s;
        }
        if (*s == 0) {
            return (char*)found;
        }
    }
}

char* strstr(const char* haystack, const char* needle)
{
    size_t n = strlen(needle);
    for (; *haystack != 0; haystack++) {
        if (strncmp(haystack, needle, n) == 0) {
            return (char*)haystack;
        }
    }
    return n == 0 ? (char*)haystack : 0;
}

} /* extern "C" */
