// Without an encoder library anywhere it is looked for, the binding reports
// it through its handle and never throws.
#include "archive/Gogo.h"

#include <gtest/gtest.h>

TEST(GogoAbsent, MissingLibraryLeavesHandleZeroWithoutException)
{
    for (const char* folder : {"", "/nonexistent-folder", "$(VESK)"}) {
        SCOPED_TRACE(folder);
        std::unique_ptr<TGogo> gogo;
        EXPECT_NO_THROW(gogo = std::make_unique<TGogo>(QString::fromUtf8(folder)));
        EXPECT_EQ(gogo->GetHandle(), nullptr);
    }
}
