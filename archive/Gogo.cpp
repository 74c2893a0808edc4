/*
 * Loads an MP3 encoder library, GOGO.DLL, through TAutoDllEx from a configured folder. Each TGogo
 * method looks up one export by name with GetProc, casts it to that export's signature and returns
 * its integer result. GogoErrorText turns such a result into a message, and GogoVersionText
 * queries the library's version into a bounded buffer.
 */
#include "archive/Gogo.h"

#include "foundation/Macros.h"
#include "platform/DynamicLibrary.h"

#include <QFileInfo>
#include <cstring>
#include <iterator>

namespace {

const QString kGogoDll = QStringLiteral("GOGO.DLL");
// The library fills at most this many bytes, terminator included.
constexpr int kVersionTextSize = 260;

// Expands macros in the setting and keeps the folder only when it holds the library under its
// platform file name; an empty setting also yields an empty folder.
QString GogoFolder(const QString& setting)
{
    const QString folder = ExpandFolderMacros(setting);
    if (folder.isEmpty())
        return folder;
    // No registry to fall back on here: a folder without the library means
    // the program's own folder.
    if (!QFileInfo::exists(folder + QLatin1Char('/') + platform::MapLibraryName(kGogoDll)))
        return QString();
    return folder;
}

} // namespace

TGogo::TGogo(const QString& folder) : TAutoDllEx(kGogoDll, GogoFolder(folder), false) {}

int TGogo::InitializeWork()
{
    // The export is looked up again on every call, so each wrapper costs a name lookup as well as
    // the library call.
    return reinterpret_cast<int (*)()>(GetProc("MPGE_initializeWork"))();
}

int TGogo::SetConfigure(std::uint32_t mode, std::uint32_t value, std::uintptr_t value2)
{
    return reinterpret_cast<int (*)(std::uint32_t, std::uint32_t, std::uintptr_t)>(GetProc("MPGE_setConfigure"))(
        mode, value, value2);
}

int TGogo::DetectConfigure()
{
    return reinterpret_cast<int (*)()>(GetProc("MPGE_detectConfigure"))();
}

int TGogo::GetConfigure(std::uint32_t mode, std::uint32_t* value)
{
    return reinterpret_cast<int (*)(std::uint32_t, void*)>(GetProc("MPGE_getConfigure"))(mode, value);
}

int TGogo::ProcessFrame()
{
    return reinterpret_cast<int (*)()>(GetProc("MPGE_processFrame"))();
}

QString GogoErrorText(int code)
{
    // Indexed by result code: codes 3 to 9 are filled with 不明エラー so that code 10 lands on 内部エラー
    // and 24 on the last entry.
    static const char* const texts[] = {
        "正常終了",
        "ストリームが最後に達しました",
        "(ユーザーの手により)中断されました",
        "不明エラー", "不明エラー", "不明エラー", "不明エラー", "不明エラー", "不明エラー", "不明エラー",
        "内部エラーが発生しました",
        "設定パラメーターのエラー",
        "x87FPUを装着していません",
        "入力ファイルを正しく開けません",
        "出力ファイルを正しく開けません",
        "入出力周波数が正しくありません",
        "出力ビットレートが正しくありません",
        "ウェーブタイプが正しくありません",
        "正しくシーク出来ません",
        "ビットレート設定が正しくありません",
        "モードの設定が正しくありません",
        "メモリアローケーションに失敗しました",
        "スレッド属性エラー(Win 環境では発生しません)",
        "スレッド生成エラー",
        "記憶媒体の容量不足です",
    };
    // A negative code turns into a huge unsigned value, so it falls out of range like 25 or above;
    // for example, -1 becomes 4294967295 and gives 不明エラー.
    const unsigned index = static_cast<unsigned>(code);
    if (index >= std::size(texts))
        return QStringLiteral("不明エラー");
    return QString::fromUtf8(texts[index]);
}

QString GogoVersionText(TGogo& gogo, std::uint32_t* version, int* result)
{
    auto getVersion = reinterpret_cast<int (*)(std::uint32_t*, char*)>(gogo.GetProc("MPGE_getVersion"));
    // Room beyond the promised size, and a terminator at its end whatever the
    // library writes.
    char text[kVersionTextSize + 1];
    std::memset(text, 0, sizeof text);
    std::uint32_t number = 0;
    const int answer = getVersion(&number, text);
    text[kVersionTextSize] = '\0';
    // Both out-parameters are optional; a null pointer skips that one.
    if (result)
        *result = answer;
    if (version)
        *version = number;
    // The text runs to its first zero byte, but never beyond 260 bytes, and is decoded as UTF-8.
    return QString::fromUtf8(text, int(::strnlen(text, kVersionTextSize)));
}
