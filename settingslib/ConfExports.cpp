// The three entry points. Each sets up the library's own copies of the
// process-wide services for the call (the library is linked from the same
// sources as the program, so it has its own), runs one dialog modally over
// the host window and turns every failure into result 0 and a log line.
#include "settingslib/ConfExports.h"

#include "dialogs/DialogQuestions.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "settingslib/FormPlacement.h"
#include "settingslib/HandlerGuard.h"
#include "settingslib/UnitConfig.h"
#include "settingslib/UnitKeyBind.h"
#include "settingslib/UnitKeyConfig.h"

#include <QTabWidget>
#include <QtGlobal>

#include <memory>
#include <vector>

#define VESK2_CONF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's questions are its own dialogs, unless a caller that shares
// this copy of them (a test) has installed its own.
class QuestionsForCall {
public:
    QuestionsForCall()
    {
        UserQuestions* previous = SetQuestions(&dialogs_);
        if (previous)
            SetQuestions(previous);
        installed_ = previous == nullptr;
    }
    ~QuestionsForCall()
    {
        if (installed_)
            SetQuestions(nullptr);
    }
    QuestionsForCall(const QuestionsForCall&) = delete;
    QuestionsForCall& operator=(const QuestionsForCall&) = delete;

private:
    DialogQuestions dialogs_;
    bool installed_ = false;
};

QString FromUtf16(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

void LogFailure(const char* exportName, const QString& text)
{
    qWarning("vesk2_conf: %s: %s", exportName, qUtf8Printable(text));
}

int SavedResult(bool requireReboot)
{
    return requireReboot ? (kConfSaved | kConfRestart) : kConfSaved;
}

} // namespace

VESK2_CONF_EXPORT int Config(QWidget* host, const char16_t* iniPath, int* pageIndex)
{
    int result = 0;
    try {
        QuestionsForCall questions;
        try {
            auto dialog = std::make_unique<TFormConfig>(host, FromUtf16(iniPath), poOwnerFormCenter, nullptr, host);
            const int page = pageIndex ? *pageIndex : 0;
            const int pages = dialog->PageControl1->count();
            dialog->PageControl1->setCurrentIndex(page >= 0 && page < pages ? page : 0);
            if (dialog->exec() == mr::Ok) {
                result = SavedResult(dialog->RequireReboot);
                if (pageIndex)
                    *pageIndex = dialog->PageControl1->currentIndex();
            }
        } catch (...) {
            const QString text = CurrentExceptionText();
            LogFailure("Config", text);
            Questions().MessageBox(text, QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
        }
    } catch (...) {
        LogFailure("Config", CurrentExceptionText());
    }
    return result;
}

VESK2_CONF_EXPORT int KeyConfig(QWidget* host, const char16_t* keyFilePath, const char16_t* commandListPath)
{
    try {
        QuestionsForCall questions;
        auto dialog = std::make_unique<TFormKeyConfig>(host, FromUtf16(keyFilePath), FromUtf16(commandListPath));
        CenterFormOnWindow(host, nullptr, dialog.get(), poOwnerFormCenter);
        if (dialog->exec() != mr::Ok)
            return 0;
        return SavedResult(dialog->FRequireReboot);
    } catch (...) {
        LogFailure("KeyConfig", CurrentExceptionText());
        return 0;
    }
}

VESK2_CONF_EXPORT int ShowKeyBind(QWidget* host, const ConfKeyBindRecord* keyBinds, int count)
{
    try {
        QuestionsForCall questions;
        std::vector<TKeyBind> records;
        for (int i = 0; keyBinds && i < count; ++i) {
            const ConfKeyBindRecord& r = keyBinds[i];
            records.push_back({FromUtf16(r.ActionName), FromUtf16(r.Caption), FromUtf16(r.Hint),
                               FromUtf16(r.Category), FromUtf16(r.ShortCuts)});
        }
        auto dialog = std::make_unique<TFormKeyBind>(host, records);
        CenterFormOnWindow(host, nullptr, dialog.get(), poOwnerFormCenter);
        return dialog->exec();
    } catch (...) {
        LogFailure("ShowKeyBind", CurrentExceptionText());
        return 0;
    }
}
