#pragma once
// The program update: reads the update page, asks, fetches the first
// package that downloads and passes its size and MD5 checks, copies the
// updater beside it, writes update2.ini and starts the updater.
#include "softupdate/AppUpdateBase.h"

struct TAppUpdate2Option : TAppUpdateOptionBase {
    QString AppId;
    QString MutexName;
    QString ExecParam;
    QString InfoUrl;
};

class TAppUpdate2 : public TAppUpdateBase {
public:
    explicit TAppUpdate2(TLog* log) : TAppUpdateBase(log) {}
    ~TAppUpdate2() override = default;

    // Copies the options and names TempDir. Throws Exception when the base
    // folder is missing.
    void Setup(const TAppUpdate2Option& option);
    bool Execute() override;
    bool ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details,
                       const QString& releaseNotePath, const QString& historyPath) override;
    bool ConfirmRestart() override;

    TAppUpdate2Option Option;
    // The package handed to the updater (empty until one was fetched).
    QString DownloadedFile;

protected:
    // The program's version as the update page compares it.
    virtual QString CurrentVersion();
};
