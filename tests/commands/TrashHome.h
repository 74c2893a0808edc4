/*
 * Redirects XDG_DATA_HOME to a fresh temporary folder while the object lives and puts the old
 * value back afterwards; the accessors build paths under its Trash folder.
 */
#pragma once
// The trash of a test: XDG_DATA_HOME points into a temporary folder.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

class TrashHome {
public:
    TrashHome() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
    ~TrashHome() { qputenv("XDG_DATA_HOME", saved_); }
    QString Files() const { return home_.path() + "/Trash/files"; }
    QString InfoFile(const QString& name) const { return home_.path() + "/Trash/info/" + name + ".trashinfo"; }
    // Lists names in Trash/files, leaving out "." and ".."; gives an empty list while that folder
    // does not exist yet.
    QStringList Names() const { return QDir(Files()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};
