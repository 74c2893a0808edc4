// The captions and hints of the main window's designed actions, as the user
// reads them in menus, tool tips and the key-binding list.
#include "mainwindow/ActionTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Scans the whole table in order and returns the address of the first entry whose Name equals name
// byte for byte, or nullptr when none does; with duplicate names the later ones are never reached.
const ActionDef* Find(const char* name)
{
    // Linear search: the table is walked on every call, once for each case below.
    for (const ActionDef& d : DesignedActions())
        if (std::strcmp(d.Name, name) == 0)
            return &d;
    return nullptr;
}

} // namespace

// One table-driven check: each row names an action and the exact caption and hint the table must
// hold for it.
TEST(ActionTable, CaptionsAndHints)
{
    // Plain UTF-8 literals, so the expected texts can be written as they appear on screen; they
    // are turned into QString only at the comparison.
    struct Case {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The file manager and the terminal stand in for the other platform's programs.
    const Case cases[] = {
        {"ActionOpen", "開く(&O)...", "ディレクトリ移動またはファイルを実行"},
        {"ActionOpenAdmin", "開く(管理者権限)(&O)...", "ディレクトリ移動またはファイルを実行(管理者権限)"},
        {"ActionLeft", "左リスト表示/タブ切替(&L)", "左リストをアクティブ、アクティブの場合はタブ切替"},
        {"ActionRight", "右リスト表示/タブ切替(&R)", "右リストをアクティブ、アクティブの場合はタブ切替"},
        {"ActionListTabPrev", "リストタブ切替(Prev)", "アクティブなリストのタブ切替(Prev)"},
        {"ActionListTabNext", "リストタブ切替(Next)", "アクティブなリストのタブ切替(Next)"},
        {"ActionChRoot", "ルート(&R)", "ルートディレクトリに移動"},
        {"ActionChParent", "親ディレクトリ(&N)", "親ディレクトリへ移動"},
        {"ActionChDirect", "ダイレクト入力(&/)", "直接入力による移動"},
        {"ActionChVeskTemp", "veskテンポラリ(&W)", "veskテンポラリディレクトリに移動"},
        {"ActionChTemp", "テンポラリ(&T)", "テンポラリディレクトリに移動"},
        {"ActionSync", "同期(&S)", "非アクティブのリストと同期"},
        {"ActionSyncReverse", "逆同期(&R)", "アクティブのリストと同期"},
        {"ActionLogDisk", "ドライブ移動(&L)...", "ドライブまたは指定ディレクトリへ移動"},
        {"ActionClearHistory", "ヒストリクリア(&C)", "ヒストリをすべてクリアする"},
        {"ActionChDeskTop", "デスクトップ(&D)", "デスクトップへ移動"},
        {"ActionChMyDocuments", "マイドキュメント(&M)", "マイドキュメントへ移動"},
        {"ActionChStartMenu", "スタートメニュー(&S)", "スタートメニューへ移動"},
        {"ActionChPrograms", "スタートメニュー-プログラム(&P)", "プログラムへ移動"},
        {"ActionChFavorites", "お気に入り(&F)", "お気に入りへ移動"},
        {"ActionChStartUp", "スタートメニュー-スタートアップ(&U)", "スタートアップへ移動"},
        {"ActionChAllDeskTop", "Allデスクトップ(&D)", "AllUsersデスクトップへ移動"},
        {"ActionChAllStartMenu", "ALLスタートメニュー(&S)", "AllUsersスタートメニューへ移動"},
        {"ActionChAllPrograms", "ALLスタートメニュー-プログラム(&P)", "AllUsersプログラムへ移動"},
        {"ActionChAllStartUp", "Allスタートメニュー-スタートアップ(&U)", "AllUsersスタートアップへ移動"},
        {"ActionChWin", "Windows(&W)", "Windowsディレクトリへ移動"},
        {"ActionChSystem", "System", "WindowsSYSTEMへ移動"},
        {"ActionChAppData", "AppData", "AppDataへ移動"},
        {"ActionChCommonAppData", "CommonAppData", "AppData(共通)へ移動"},
        {"ActionChLocalAppData", "LocalAppData", "AppData(Local)へ移動"},
        {"ActionChCommonDocuments", "CommonDocuments", "Documents(共通)へ移動"},
        {"ActionChProgramFiles", "ProgramFiles", "Program Filesへ移動"},
        {"ActionChProgramFilesCommon", "ProgramFilesCommon", "Program Files(共通)へ移動"},
        {"ActionChVirtualStore", "VirtualStore", "VirtualStoreへ移動"},
        {"ActionHelp", "ヘルプ(&H)", "ヘルプ表示"},
        {"ActionCmdLineOption", "コマンドラインオプション(&C)...", "コマンドラインオプションの説明"},
        {"ActionTestMacro", "マクロ展開テスト(&M)...", "マクロ展開のテスト"},
        {"ActionTestFtpCommand", "FTPコマンドテスト(&F)...", "FTPコマンドを送信してみる"},
        {"ActionEditor", "エディタで開く(&E)...", "カーソルのファイルをエディタで開く"},
        {"ActionFileViewer", "ファイルビュアで開く(&F)...", "カーソルのファイルをファイルビュアで開く"},
        {"ActionExtRun", "関連付け実行(&X)...", "カーソルのファイルを関連付け実行"},
        {"ActionExtRunAdmin", "関連付け実行(管理者権限)(&X)...", "カーソルのファイルを関連付け実行(管理者権限)"},
        {"ActionGraphicViewer", "グラフィックビュアで開く(&G)...", "カーソルのファイルをグラフィックビュアで開く"},
        {"ActionExplorer", "ファイルマネージャ(&E)", "ファイルマネージャで開く"},
        {"ActionDustBox", "ゴミ箱(&D)", "ゴミ箱を開く"},
        {"ActionCmdPrompt", "端末(&C)", "端末表示"},
        {"ActionCmdPromptAdmin", "端末(管理者権限)(&C)", "端末表示(管理者権限)"},
        {"ActionVersion", "バージョン情報(&A)...", "vesk2のバージョン情報ダイアログ表示"},
        {"ActionConfig", "設定(&C)", ""},
        {"ActionKeyConfig", "キーバインド設定(&K)", ""},
    };
    // Rows are checked in order, and a failure message carries the row's action name through
    // SCOPED_TRACE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionDef* d = Find(c.name);
        // ASSERT ends the whole test at the first action missing from the table, so no rows after
        // it are checked.
        ASSERT_NE(d, nullptr);
        // Both texts must match exactly, including the accelerator marker and any trailing "...",
        // after decoding the literal with QString::fromUtf8.
        EXPECT_EQ(d->Caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(d->Hint, QString::fromUtf8(c.hint));
    }
}
