// libFuzzer target: any bytes as an access ACL's attribute value, of which
// the owning group's bits are read where the ACL cannot be given. It may
// not read outside the value or fault, and the bits stay three.
#include "platform/AccessAcl.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int bits = platform::AclOwningGroupBits(reinterpret_cast<const char*>(data), size);
    if (bits < -1 || bits > 7)
        std::abort();
    return 0;
}
