#pragma once
// TPaneCommands: the three command backends (local disk, archive, FTP) and
// the one table of which backend serves a pane, or a source and destination
// pane, by their kinds (kelnor::pkLocal, pkArchive, pkRemote).
//
// Choosing a backend makes nothing: it writes the pane's archive or
// connection into the one shared instance of that kind and returns it, so the
// caller uses it at once, before the next choice. A kind or pair that no
// backend serves throws Exception("未サポートです") and changes no backend.
#include <QEvent>

#include <memory>

class QObject;
class TCmdArc;
class TCmdFile;
class TCmdFtp;
class TCommand;
class TFrameFileList;

class TPaneCommands {
public:
    // Every backend notifies owner with notifyMessage when it is done.
    TPaneCommands(QObject* owner, QEvent::Type notifyMessage);
    // The last backend stops and deletes the queued workers.
    ~TPaneCommands();

    TCmdFile* CmdFile() const { return cmdFile_.get(); }
    TCmdArc* CmdArc() const { return cmdArc_.get(); }
    TCmdFtp* CmdFtp() const { return cmdFtp_.get(); }

    TCommand* GetPaneCommand(TFrameFileList* frame);
    TCommand* GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest);

private:
    std::unique_ptr<TCmdFile> cmdFile_;
    std::unique_ptr<TCmdFtp> cmdFtp_;
    std::unique_ptr<TCmdArc> cmdArc_;
};
