#pragma once
// The handle by which a pane owns its FTP connection. The pane's FTP listing
// source holds it and, when it opens a connection, also says how it is
// closed (disconnect, dropping any error, then delete), so that code handing
// a connection on need not see the connection class.
#include <memory>

class TFtpEx;

struct FtpConnectionCloser {
    void (*Close)(TFtpEx* connection) noexcept = nullptr;
    void operator()(TFtpEx* connection) const noexcept
    {
        if (Close)
            Close(connection);
    }
};

// One owner; borrowers (the FTP backend) take the raw pointer.
using FtpConnectionPtr = std::unique_ptr<TFtpEx, FtpConnectionCloser>;
