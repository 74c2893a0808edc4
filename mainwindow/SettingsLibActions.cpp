/*
 * Binds the settings, key-configuration and key-list actions to the settings library's three
 * exports. LoadedConfLibrary loads the library from the program's folder on each call, looks up
 * the export by name and passes UTF-16 copies of the Qt strings that live until the call returns.
 * The handlers fetch the library through library_ on every call, then act on the returned bit
 * flags: without kConfSaved nothing follows, and with kConfRestart a restart is offered before
 * settings are reapplied or key bindings reloaded.
 */
#include "mainwindow/SettingsLibActions.h"

#include "foundation/AutoDll.h"
#include "foundation/Config2.h"
#include "foundation/DelimitedText.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/AppServices.h"
#include "platform/ProgramFolder.h"
#include "settingslib/ConfExports.h"

#include <string>

namespace {

class LoadedConfLibrary : public IConfLibrary {
public:
    int Config(QWidget* host, const QString& iniPath, int& pageIndex) override
    {
        // A new loader for each call, so the dialog always runs the library found beside the
        // program at that moment.
        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), platform::ProgramFolder(), true, true);
        auto proc = reinterpret_cast<ConfConfigProc>(dll.GetProc("Config"));
        // Only the c_str pointer goes to the export, so the string must stay in scope until proc
        // returns.
        const std::u16string ini = iniPath.toStdU16String();
        return proc(host, ini.c_str(), &pageIndex);
    }
    int KeyConfig(QWidget* host, const QString& keyFilePath, const QString& commandListPath) override
    {
        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), platform::ProgramFolder(), true, true);
        auto proc = reinterpret_cast<ConfKeyConfigProc>(dll.GetProc("KeyConfig"));
        const std::u16string key = keyFilePath.toStdU16String();
        const std::u16string list = commandListPath.toStdU16String();
        return proc(host, key.c_str(), list.c_str());
    }
    int ShowKeyBind(QWidget* host, const std::vector<TKeyBind>& records) override
    {
        TAutoDllEx dll(QString::fromUtf16(kConfLibraryName), platform::ProgramFolder(), true, true);
        auto proc = reinterpret_cast<ConfShowKeyBindProc>(dll.GetProc("ShowKeyBind"));
        // The strings live until the call has returned.
        std::vector<std::u16string> texts;
        // Reserving five strings per record up front means texts never reallocates, which would
        // move short strings stored inline and leave earlier field pointers dangling; three
        // records reserve fifteen strings.
        texts.reserve(records.size() * 5);
        std::vector<ConfKeyBindRecord> array;
        array.reserve(records.size());
        for (const TKeyBind& r : records) {
            // The five pointers are filled in the order ActionName, Caption, Hint, Category,
            // ShortCuts, which is the order the record is built from.
            const char16_t* fields[5];
            const QString* values[5] = {&r.ActionName, &r.Caption, &r.Hint, &r.Category, &r.ShortCuts};
            for (int i = 0; i < 5; ++i) {
                texts.push_back(values[i]->toStdU16String());
                fields[i] = texts.back().c_str();
            }
            array.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
        }
        return proc(host, array.data(), static_cast<int>(array.size()));
    }
};

} // namespace

// Holds no state, since each call loads the library itself, so one instance can serve every
// action.
std::unique_ptr<IConfLibrary> NewConfLibrary()
{
    return std::make_unique<LoadedConfLibrary>();
}

TSettingsLibActions::TSettingsLibActions(IPaneHost& host, TAppServices& services, ISettingsTarget& target,
                                         std::function<IConfLibrary&()> library)
    : TActionGroup(host), services_(services), target_(target), library_(std::move(library))
{
}

void TSettingsLibActions::Connect()
{
    host_.Handle("ActionConfig", [this](TVeskAction*) { ActionConfigExecute(); });
    host_.Handle("ActionKeyConfig", [this](TVeskAction*) { ActionKeyConfigExecute(); });
    host_.Handle("ActionKeyBindList", [this](TVeskAction*) { ActionKeyBindListExecute(); });
}

// Returns true only when kConfRestart is set and the user answers Yes; callers then skip the
// in-place reapply or reload.
bool TSettingsLibActions::OfferedRestart(int result)
{
    if (!(result & kConfRestart))
        return false;
    if (Questions().MessageBox(QStringLiteral("いくつかの設定を反映させるには、再起動が必要です\r\n再起動しますか？"),
                               QStringLiteral("vesk2"), MsgButtons::YesNo, MsgIcon::Information) != mr::Yes)
        return false;
    target_.Restart();
    return true;
}

void TSettingsLibActions::ActionConfigExecute()
{
    // The page last shown goes in, and the library writes back the page it closed on; that page is
    // stored only when the dialog saved.
    int page = Config2()->GetConfigTabNum();
    const int result = library_().Config(host_.Window(), services_.SettingsBase() + QStringLiteral(".ini"), page);
    // Without kConfSaved, for example a result of 0, the stored page and the state file stay as
    // they were.
    if (!(result & kConfSaved))
        return;
    Config2()->SetConfigTabNum(page);
    // This runs before the restart offer, so it happens whichever way the user answers.
    host_.UpdateStateFile();
    if (OfferedRestart(result))
        return;
    target_.ReapplySettings();
}

void TSettingsLibActions::ActionKeyConfigExecute()
{
    // Held for the call: the list is written into the folder held, through
    // its descriptor, and read there by the library.
    const std::unique_ptr<platform::OpenFolder> temp = host_.HoldProgramTempFolder();
    const QString name = QStringLiteral("KeyConfig.ini");
    WriteCommandListForKeyDialog(*temp, name, target_.ActionEntries());
    const QString list = temp->PathOf(name);
    // The key file shares the settings base with the ini file, differing only in the .key
    // extension.
    const int result = library_().KeyConfig(host_.Window(), services_.SettingsBase() + QStringLiteral(".key"), list);
    if (!(result & kConfSaved))
        return;
    if (OfferedRestart(result))
        return;
    target_.ReloadKeyBindings();
}

void TSettingsLibActions::ActionKeyBindListExecute()
{
    library_().ShowKeyBind(host_.Window(), MakeKeyBindArray(target_.ActionEntries()));
}
