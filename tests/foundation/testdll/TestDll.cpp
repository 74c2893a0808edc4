// A small library the binding tests load at run time.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int TestCount() { return 42; }

__attribute__((visibility("default"))) void TestSetFlag(int* flag) { *flag = 7; }

// Each argument is scaled by its own power of ten, so the sum shows whether all nine, including
// the 64-bit ninth, arrived in order.
__attribute__((visibility("default"))) std::int64_t TestSum9(int a, int b, int c, int d, int e, int f, int g, int h,
                                                             std::int64_t i)
{
    return a + 10LL * b + 100LL * c + 1000LL * d + 10000LL * e + 100000LL * f + 1000000LL * g + 10000000LL * h + i;
}

// Counts UTF-16 units up to the first zero, but never more than cap.
__attribute__((visibility("default"))) unsigned TestLength(const char16_t* s, unsigned cap)
{
    unsigned n = 0;
    while (n < cap && s[n])
        ++n;
    return n;
}
}
