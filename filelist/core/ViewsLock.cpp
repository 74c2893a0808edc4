/*
 * Makes the shared views lock on first use; C++ initialises the function-local static once, even
 * across threads.
 */
#include "filelist/core/ViewsLock.h"

namespace kelnor {

ViewsShared& ViewsShared::Instance()
{
    static ViewsShared shared;
    return shared;
}

} // namespace kelnor
