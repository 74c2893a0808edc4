#pragma once
// What a folder picked is for, and what a setting kept on one line refuses
// (SelectDirDlg.h asks for one, FolderPickerDialog.h checks it).
#include <QString>

// What the folder chosen is for.
enum class FolderUse {
    Any,
    // A setting kept on one line of a settings file, which holds no line
    // break (it would come back as another path): a folder whose path holds
    // one is refused, saying why.
    OneLineSetting,
};

// Why folder cannot go to a setting kept on one line (its path holds CR or
// LF), said for the user; empty when it can.
QString OneLineSettingRefusal(const QString& folder);
