/*
** arith64.cpp - the 64-bit divisions gcc calls out of line in 32-bit code.
**
** The program is linked without libgcc; byte totals, file sizes and disk
** figures are 64-bit, and their divisions (and the formatter's digits)
** come here.  Shift and subtract, one bit a step: a few hundred
** instructions a call, which nothing here calls often.
*/
#include <cstdint>

namespace {

uint64_t divideUnsigned(uint64_t n, uint64_t d, uint64_t* remainder)
{
    if (d == 0) {
        *remainder = n;
        return ~(uint64_t)0; /* no trap in real mode: a result that is plainly wrong */
    }
    if ((d >> 32) == 0 && (n >> 32) == 0) {
        uint32_t n32 = (uint32_t)n;
        uint32_t d32 = (uint32_t)d;
        *remainder = n32 % d32;
        return n32 / d32;
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int16_t bit = 63; bit >= 0; bit--) {
        rest = (rest << 1) | ((n >> bit) & 1);
        if (rest >= d) {
            rest -= d;
            quotient |= (uint64_t)1 << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

uint64_t magnitude(int64_t v)
{
    return v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
}

} // namespace

extern "C" {

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder)
{
    uint64_t r;
    uint64_t q = divideUnsigned(n, d, &r);
    if (remainder != 0) {
        *remainder = r;
    }
    return q;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* remainder)
{
    uint64_t r;
    uint64_t q = divideUnsigned(magnitude(n), magnitude(d), &r);
    if (remainder != 0) {
        *remainder = n < 0 ? -(int64_t)r : (int64_t)r;
    }
    return (n < 0) != (d < 0) ? -(int64_t)q : (int64_t)q;
}

uint64_t __udivdi3(uint64_t n, uint64_t d)
{
    uint64_t r;
    return divideUnsigned(n, d, &r);
}

uint64_t __umoddi3(uint64_t n, uint64_t d)
{
    uint64_t r;
    divideUnsigned(n, d, &r);
    return r;
}

int64_t __divdi3(int64_t n, int64_t d)
{
    uint64_t r;
    uint64_t q = divideUnsigned(magnitude(n), magnitude(d), &r);
    return (n < 0) != (d < 0) ? -(int64_t)q : (int64_t)q;
}

int64_t __moddi3(int64_t n, int64_t d)
{
    uint64_t r;
    divideUnsigned(magnitude(n), magnitude(d), &r);
    return n < 0 ? -(int64_t)r : (int64_t)r;
}

} // extern "C"
