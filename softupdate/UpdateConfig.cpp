#include "softupdate/UpdateConfig.h"

#include "foundation/Config1.h"
#include "foundation/ConfigKey.h"
#include "foundation/Log.h"
#include "foundation/VersionInfo.h"

#include <QFileInfo>

int UpdateConfig(TConfig1& config, TConfigKey& keys, TLog* log, const QString& programVersion)
{
    const QString recorded = config.GetVersion();
    // An equal version writes nothing, so an unchanged program returns 0 on every start.
    if (recorded == programVersion) return UpdateConfigNothing;
    if (log) log->Info(QStringLiteral("config updating..."));
    config.SetVersion(programVersion);
    config.UpdateFile();
    int result = UpdateConfigVersionRecorded;
    if (CompareVersion(recorded, QStringLiteral("0.1.9.0")) < 0 && QFileInfo::exists(keys.FileName())) {
        keys.RemoveKey(QStringLiteral("ActionDelete"));
        keys.RemoveKey(QStringLiteral("ActionDeleteDustBox"));
        keys.UpdateFile();
        result |= UpdateConfigKeysRemoved;
    }
    if (log) log->Info(QStringLiteral("config updating...OK"));
    return result;
}
