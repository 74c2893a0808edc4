#pragma once
// The single-file update: asks the server whether its copy of one file is
// newer or different from the one in the program's folder, asks the user,
// downloads it and has the updater copy it into the program's folder.
#include "softupdate/AppUpdateBase.h"

struct TAppUpdate1Option : TAppUpdateOptionBase {
    QString Url;
    bool CheckTime = false;
    bool CheckSize = false;
};

class TAppUpdate1 : public TAppUpdateBase {
public:
    explicit TAppUpdate1(TLog* log) : TAppUpdateBase(log) {}
    ~TAppUpdate1() override = default;

    void Setup(const TAppUpdate1Option& option);
    bool Execute() override;
    bool ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details,
                       const QString& releaseNotePath, const QString& historyPath) override;
    bool ConfirmRestart() override { return true; }

    TAppUpdate1Option Option;
};

// The details line block of a newer server file (time as the server gave it).
QString NewFileDetails(std::uint64_t newerTime, std::uint64_t newSize);
