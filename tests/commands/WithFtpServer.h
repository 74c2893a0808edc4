#pragma once
// A worker fixture with a server of the test's own and a connection
// configured for it (not yet connected): for the tests of the local walkers
// whose FTP twins go through the same race.
#include "../ftp/FtpServerFixture.h"

#include <gtest/gtest.h>

template <class Fixture>
class WithFtpServer : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_GT(server.Port(), 0);
        server.Configure(pane);
    }

    FtpServer server;
    TFtpEx pane;
};
