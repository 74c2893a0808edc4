#pragma once
// TPaneCommands: which backend serves a pane, or a source and destination
// pane, as two tables from pane kinds (kelnor::ListingKind) to a factory. A
// factory makes a command already bound to what the operation needs of the
// panes (the archive and its archiver, or the FTP connection of the pane's
// FTP source and the direction); the caller keeps it for that one operation.
// The local backend is the one TCmdFile, shared by every operation.
// A kind or pair without a row throws Exception("未サポートです").
//
// A further kind of pane is a row in the one-pane table, its rows in the
// two-pane table, and the factories they name: declared here (the rows hold
// pointers to these members) and defined in PaneCommands.cpp.
#include "filelist/core/ListingSource.h"

#include <QEvent>
#include <QString>

#include <memory>
#include <span>

class QObject;
class TCmdArc;
class TCmdFile;
class TCommand;
class TFrameFileList;

class TPaneCommands {
public:
    // Every backend notifies owner with notifyMessage when it is done.
    TPaneCommands(QObject* owner, QEvent::Type notifyMessage);
    // The last backend stops and deletes the queued workers.
    ~TPaneCommands();

    // The local backend, one for the window's life (it also keeps the worker
    // queue alive between operations).
    TCmdFile* CmdFile() const { return cmdFile_.get(); }
    // Packing and unpacking of local files.
    TCmdArc* CmdArc() const { return cmdArc_.get(); }
    // The program's temporary folder, where archive entries are extracted
    // and FTP files copied for viewing.
    void SetTempFolder(const QString& folder);

    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList* frame) const;
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest) const;

    // A factory: the source pane and the destination pane (the same pane for
    // a one-pane operation).
    using Factory = std::shared_ptr<TCommand> (TPaneCommands::*)(const TFrameFileList& source,
                                                                 const TFrameFileList& dest) const;
    struct OnePaneRow {
        kelnor::ListingKind kind;
        Factory make;
    };
    struct TwoPaneRow {
        kelnor::ListingKind source;
        kelnor::ListingKind dest;
        Factory make;
    };
    static std::span<const OnePaneRow> OnePaneTable();
    static std::span<const TwoPaneRow> TwoPaneTable();

    // The factories the tables name.
    std::shared_ptr<TCommand> Local(const TFrameFileList& source, const TFrameFileList& dest) const;
    std::shared_ptr<TCommand> FromArchive(const TFrameFileList& source, const TFrameFileList& dest) const;
    std::shared_ptr<TCommand> OnRemote(const TFrameFileList& source, const TFrameFileList& dest) const;
    std::shared_ptr<TCommand> Upload(const TFrameFileList& source, const TFrameFileList& dest) const;
    std::shared_ptr<TCommand> Download(const TFrameFileList& source, const TFrameFileList& dest) const;
    std::shared_ptr<TCommand> WithinSite(const TFrameFileList& source, const TFrameFileList& dest) const;

private:

    QObject* const owner_;
    const QEvent::Type notifyMessage_;
    QString tempFolder_;
    std::shared_ptr<TCmdFile> cmdFile_;
    std::unique_ptr<TCmdArc> cmdArc_;
};
