/*
 * Returns a refusal message when the folder path holds CR or LF, else empty.
 */
#include "foundation/widgets/FolderUse.h"

#include "foundation/Log.h"

QString OneLineSettingRefusal(const QString& folder)
{
    if (!folder.contains(u'\n') && !folder.contains(u'\r'))
        return QString();
    return QStringLiteral("改行を含むフォルダは設定に保存できません: %1").arg(OneLineName(folder));
}
