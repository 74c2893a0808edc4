#pragma once
// The folder menu's special folders: an action name to the location text
// ("folder/*") that a pane lists. The folders are the desktop's XDG folders
// (the table is in XdgFolderTable.cpp).
#include <QString>
#include <QStringList>

// The location of a special-folder action, or an empty text for a name
// outside the table and for a folder this platform does not have (nothing
// is listed then). Throws OsError when the desktop cannot name the folder.
QString GetSpecialFolderActionPath(const QString& actionName);

// The names of the special-folder actions, in table order.
QStringList SpecialFolderActionNames();

// True for an action whose folder this platform has; the others are disabled.
bool HasSpecialFolder(const QString& actionName);
