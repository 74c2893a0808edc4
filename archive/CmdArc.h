#pragma once
// TCmdArc: the command backend of a pane that shows the inside of an
// archive. The main window owns one instance and, before each use on an
// archive pane, writes the archiver that listed the archive (DllName) and the
// archive's path (ArchiveFile) into it. UnPack and Pack are called on it for
// local panes.
//
// Until the archiver bindings are in the tree every operation, UnPack and
// Pack included, throws Exception("未サポートです"), and the fields are only
// kept.
#include "commands/Command.h"

class TCmdArc : public TCommand {
public:
    // The main window passes itself and appevent::RefreshPanes.
    TCmdArc(QObject* ownerWindow, QEvent::Type notifyMessage);
    ~TCmdArc() override;

    // Extracts whole archives, archives[i] into folders[i] (two lists of equal
    // length). Throws "未サポートです" for now.
    void UnPack(const QStringList& archives, const QStringList& folders);
    // Packs names (inside sourceFolder, which ends in "/") into an archive
    // proposed at archivePath. Throws "未サポートです" for now.
    void Pack(const QString& sourceFolder, const QStringList& names, const QString& archivePath);

    // File name of the archiver that listed the pane's archive; empty until
    // the main window sets it.
    QString DllName;
    // Full path of the archive shown in the pane; empty until set.
    QString ArchiveFile;
};
