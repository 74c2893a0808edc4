#include "mainwindow/XdgFolderTable.h"

#include "foundation/PathUtil.h"

namespace {

// Action name → shell folder number (GetSpecialFolderPath has the XDG
// folder of each number):
//   ActionChDeskTop            16  XDG desktop folder
//   ActionChMyDocuments         5  XDG documents folder
//   ActionChStartMenu          11  $XDG_DATA_HOME/applications
//   ActionChPrograms            2  $XDG_DATA_HOME/applications
//   ActionChFavorites           6  none
//   ActionChStartUp             7  $XDG_CONFIG_HOME/autostart
//   ActionChAllStartMenu       22  first of $XDG_DATA_DIRS + /applications
//   ActionChAllPrograms        23  first of $XDG_DATA_DIRS + /applications
//   ActionChAllStartUp         24  first of $XDG_CONFIG_DIRS + /autostart
//   ActionChAllDeskTop         25  none
//   ActionChAppData            26  $XDG_CONFIG_HOME
//   ActionChCommonAppData      35  first of $XDG_CONFIG_DIRS
//   ActionChLocalAppData       28  $XDG_DATA_HOME
//   ActionChCommonDocuments    46  ~/Public
//   ActionChProgramFiles       38  /opt
//   ActionChProgramFilesCommon 43  /usr/lib
//   ActionChSystem             37  /usr/bin
//   ActionChVirtualStore       28  $XDG_DATA_HOME/VirtualStore
//   ActionChWin                 -  none (there is no Windows folder)
struct SpecialFolder {
    const char* Action;
    int Csidl;          // -1: no folder on this platform
    const char* Below;  // a folder below it, or null
};

constexpr SpecialFolder kTable[] = {
    {"ActionChDeskTop", CSIDL_DESKTOPDIRECTORY, nullptr},
    {"ActionChMyDocuments", CSIDL_PERSONAL, nullptr},
    {"ActionChStartMenu", CSIDL_STARTMENU, nullptr},
    {"ActionChPrograms", CSIDL_PROGRAMS, nullptr},
    {"ActionChFavorites", -1, nullptr},
    {"ActionChStartUp", CSIDL_STARTUP, nullptr},
    {"ActionChAllStartMenu", CSIDL_COMMON_STARTMENU, nullptr},
    {"ActionChAllPrograms", CSIDL_COMMON_PROGRAMS, nullptr},
    {"ActionChAllStartUp", CSIDL_COMMON_STARTUP, nullptr},
    {"ActionChAllDeskTop", -1, nullptr},
    {"ActionChAppData", CSIDL_APPDATA, nullptr},
    {"ActionChCommonAppData", CSIDL_COMMON_APPDATA, nullptr},
    {"ActionChLocalAppData", CSIDL_LOCAL_APPDATA, nullptr},
    {"ActionChCommonDocuments", CSIDL_COMMON_DOCUMENTS, nullptr},
    {"ActionChProgramFiles", CSIDL_PROGRAM_FILES, nullptr},
    {"ActionChProgramFilesCommon", CSIDL_PROGRAM_FILES_COMMON, nullptr},
    {"ActionChSystem", CSIDL_SYSTEM, nullptr},
    {"ActionChVirtualStore", CSIDL_LOCAL_APPDATA, "VirtualStore"},
    {"ActionChWin", -1, nullptr},
};

const SpecialFolder* Find(const QString& name)
{
    for (const SpecialFolder& f : kTable)
        if (name == QLatin1String(f.Action))
            return &f;
    return nullptr;
}

} // namespace

QString GetSpecialFolderActionPath(const QString& actionName)
{
    // An unknown name lists nothing: "*" alone would be taken as a folder
    // relative to whatever the working folder is.
    const SpecialFolder* f = Find(actionName);
    if (!f || f->Csidl < 0)
        return QString();
    QString path = GetSpecialFolderPath(f->Csidl);
    if (!path.endsWith(u'/'))
        path += u'/';
    if (f->Below)
        path += QLatin1String(f->Below) + QLatin1Char('/');
    return path + QLatin1Char('*');
}

QStringList SpecialFolderActionNames()
{
    QStringList names;
    for (const SpecialFolder& f : kTable)
        names << QLatin1String(f.Action);
    return names;
}

bool HasSpecialFolder(const QString& actionName)
{
    const SpecialFolder* f = Find(actionName);
    return f && f->Csidl >= 0;
}
