// The pass that reads a zip's stored names opens the user's archive again by
// its name: whatever holds the name by then is opened only as a regular file.
#include "shims/archiver/ShimZipNames.h"
#include "tests/platform/FifoTrap.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A FIFO with a writer waiting in it: opening it at all would let the
// writer go.
TEST(ZipStoredNames, AFifoUnderTheArchivesNameIsNeverOpened)
{
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/x.zip";
    FifoWithWriter writer(fifo);
    ASSERT_TRUE(writer.Made());
    EXPECT_TRUE(arcshim::ReadZipStoredNames(fifo).empty());
    EXPECT_TRUE(writer.StillWaiting());
}

} // namespace
