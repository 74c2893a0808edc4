/*
 * Builds the version window in two stages. The constructor reads the program's version strings
 * into the labels and fills the information box with the settings and system lines. A one-second
 * timer then runs Timer1Timer, which appends the library lines, the libcurl and Qt versions, and
 * whatever the context's component callbacks return. Both stages take the settings from the
 * context or, when it has none, from Config1(). The static helpers only build text and do not
 * touch the window.
 */
#include "softupdate/UnitVersion.h"

#include "foundation/Config1.h"
#include "foundation/VersionInfo.h"
#include "platform/DynamicLibrary.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <curl/curl.h>

#include <algorithm>

namespace {

// libcurl is loaded here, when the window is shown, not at start-up: only the
// update library needs it, and with its own dependencies it is a fifth of the
// libraries the program would otherwise load before its first window.
QString CurlVersionLine()
{
    // The library is loaded only for this query and closed again before returning; when it cannot
    // be loaded there is no line.
    void* lib = platform::OpenLibrary(QStringLiteral("libcurl.so.4"), true);
    if (!lib) return QString();
    using VersionInfo = const curl_version_info_data* (*)(CURLversion);
    const auto info = reinterpret_cast<VersionInfo>(platform::LibrarySymbol(lib, "curl_version_info"));
    QString line;
    // The text is copied into line before CloseLibrary, because the strings from curl_version_info
    // live in the library's memory; a null ssl_version adds nothing after the blank.
    if (const curl_version_info_data* curl = info ? info(CURLVERSION_NOW) : nullptr) {
        line = QStringLiteral("libcurl ") + QLatin1String(curl->version) + u' '
               + QLatin1String(curl->ssl_version ? curl->ssl_version : "");
    }
    platform::CloseLibrary(lib);
    return line;
}

} // namespace

TFormVersion::TFormVersion(const VersionWindowContext& context, QWidget* owner)
    : DialogForm(owner), context_(context)
{
    setObjectName(QStringLiteral("FormVersion"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    resize(345, 259);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(context_.Icon.pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    // Each label is created empty and named; its text is set once the version strings have been
    // read.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    LabelProductName = label("LabelProductName");
    QFont bold = LabelProductName->font();
    bold.setBold(true);
    bold.setPixelSize(21);
    LabelProductName->setFont(bold);
    LabelProductVersion = label("LabelProductVersion");
    LabelFileDescription = label("LabelFileDescription");
    LabelComments = label("LabelComments");
    LabelLegalCopyright = label("LabelLegalCopyright");
    auto* info = new QLabel(QStringLiteral("Information"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setBackgroundRole(QPalette::Button);
    Button1 = NewOkButton(this, {}, "Button1");
    Button1->setAutoDefault(true);

    auto* head = new QVBoxLayout;
    for (QLabel* l : {LabelProductName, LabelProductVersion, LabelFileDescription, LabelComments, LabelLegalCopyright})
        head->addWidget(l);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(head, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(Button1);
    foot->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(info);
    layout->addWidget(Memo1, 1);
    layout->addLayout(foot);
    // The information box shows several lines at the first size.
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 6 + 2 * Memo1->frameWidth());
    // The height grows to the layout's hint when the information box's minimum height needs more
    // room; it never shrinks below the size set above.
    resize(width(), std::max(height(), sizeHint().height()));

    QString name, version, original, description, fileVersion, company, copyright, trademarks, internal, privateBuild,
        special, comments;
    try {
        GetFileVersionStrings(context_.ProgramPath, &name, &version, &original, &description, &fileVersion, &company,
                              &copyright, &trademarks, &internal, &privateBuild, &special, &comments);
    } catch (const std::exception&) {
        // A program without readable version strings shows empty ones.
    }
    // When the strings cannot be read, the labels still carry their prefixes, for example "Version
    // " with nothing after it.
    LabelProductName->setText(name);
    LabelProductVersion->setText(QStringLiteral("Version ") + version);
    LabelFileDescription->setText(description);
    LabelComments->setText(comments);
    LabelLegalCopyright->setText(QStringLiteral("Copyright ") + copyright);

    // A null config leaves out the lines that read settings; the other lines still appear.
    TConfig1* config = context_.Config ? context_.Config : Config1();
    Append(LabelProductName->text());
    Append(LabelProductVersion->text());
    Append(LabelComments->text());
    Append(QStringLiteral("ConfigName = ") + context_.SettingsBase);
    if (config) {
        Append(QStringLiteral("SaveConfig2 = ") + (config->GetSaveConfig2() ? QStringLiteral("true") : QStringLiteral("false")));
    }
    Append(QStringLiteral("TempDir = ") + context_.TempFolder);
    if (config) {
        Append(QStringLiteral("Editor = ") + config->GetEditorPath());
        Append(QStringLiteral("FileViewer = ") + config->GetFileViewerPath());
    }
    Append(QStringLiteral("CommandLine = ") + context_.CommandLine);
    Append(QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' '
           + QSysInfo::kernelVersion() + u' ' + QSysInfo::currentCpuArchitecture() + u')');

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The second stage runs about a second after construction; until then only the first lines are
    // shown.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormVersion::Timer1Timer);
    Timer1->start();
}

void TFormVersion::Append(const QString& line)
{
    Memo1->appendPlainText(line);
}

QStringList TFormVersion::LibraryFiles()
{
    return {platform::MapLibraryName(QStringLiteral("hash.dll")), platform::MapLibraryName(QStringLiteral("kivra.dll")),
            platform::MapLibraryName(QStringLiteral("update.dll")), QStringLiteral("vesk2-update")};
}

QString TFormVersion::LibraryLine(const QString& folder, const QString& fileName)
{
    // A folder with or without a trailing slash gives exactly one separator.
    const QString path = folder.endsWith(u'/') ? folder + fileName : folder + u'/' + fileName;
    QString original, description, fileVersion, copyright;
    // A missing file skips the read and gives a line with only the fixed words and blank fields; a
    // read that throws gives no line at all.
    if (QFileInfo::exists(path)) {
        try {
            GetFileVersionStrings(path, nullptr, nullptr, &original, &description, &fileVersion, nullptr, &copyright,
                                  nullptr, nullptr, nullptr, nullptr, nullptr);
        } catch (const std::exception&) {
            return QString();
        }
    }
    return original + u' ' + description + QStringLiteral(" Ver") + fileVersion + QStringLiteral(" Copyright ")
           + copyright;
}

QString TFormVersion::ArchiverEntry(const QString& dllName, const QString& path, int version, SubVersionForm form,
                                    int subVersion)
{
    // Only the low 16 bits count. The version is written as hundreds, tens and units: 242 gives
    // "2.42", and 1005 gives "10.05".
    const unsigned v = unsigned(version) & 0xffff;
    const unsigned s = unsigned(subVersion) & 0xffff;
    QString text = dllName + u'(' + path + QStringLiteral(")\n Ver")
                   + QStringLiteral("%1.%2%3").arg(v / 100).arg(v % 100 / 10).arg(v % 10);
    switch (form) {
    case SubVersionForm::None:
        break;
    case SubVersionForm::Letter:
        // The hundreds choose the letter (1 gives 'a', 2 gives 'b'), so 102 gives "a02" and 205
        // gives "b05".
        text += QChar(char16_t(s / 100 + 96)) + QStringLiteral("%1%2").arg(s % 100 / 10).arg(s % 10);
        break;
    case SubVersionForm::Dotted:
        // 2 gives ".0.02"; 315 gives ".3.15".
        text += QStringLiteral(".%1.%2%3").arg(s / 100).arg(s % 100 / 10).arg(s % 10);
        break;
    }
    return text;
}

void TFormVersion::Timer1Timer()
{
    // The timer is stopped first, so this stage runs once even though the timer repeats.
    Timer1->stop();
    // Painting is held off while many lines are appended.
    Memo1->setUpdatesEnabled(false);
    // Painting comes back also when a step throws.
    const auto resume = qScopeGuard([this] { Memo1->setUpdatesEnabled(true); });
    Append(QStringLiteral("use boost::regex"));
    const QString folder = QFileInfo(context_.ProgramPath).absolutePath();
    for (const QString& file : LibraryFiles()) {
        const QString line = LibraryLine(folder, file);
        // Binaries whose version cannot be read are left out rather than shown as a blank line.
        if (!line.isEmpty()) Append(line);
    }
    Append(QString());
    Append(QStringLiteral("--- 3rd party ---"));
    const QString curl = CurlVersionLine();
    // There is no line when libcurl cannot be loaded or gives no answer.
    if (!curl.isEmpty()) Append(curl);
    Append(QStringLiteral("Qt ") + QLatin1String(qVersion()));
    Append(QString());
    Append(QString());
    // Each outside component on its own: one that throws costs its part only.
    const auto guarded = [](const auto& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    // A callback the main window did not set is skipped; the blank line after it still appears.
    if (context_.ArchiverEntries)
        guarded([this] {
            for (const QString& entry : context_.ArchiverEntries())
                Append(entry);
        });
    Append(QString());
    if (context_.PicturePluginInfos)
        guarded([this] {
            // An empty optional leaves out even the SPI heading; an empty list gives the heading
            // alone.
            const std::optional<QStringList> infos = context_.PicturePluginInfos();
            if (!infos)
                return;
            Append(QStringLiteral("SPI"));
            for (const QString& info : *infos)
                Append(QStringLiteral("  ") + info);
        });
    Append(QString());
    TConfig1* config = context_.Config ? context_.Config : Config1();
    // The encoder is asked only when the settings enable it; with no config at all it is not
    // asked.
    if (context_.EncoderVersion && config && config->GetGogoEnabled())
        guarded([this] {
            if (const std::optional<QString> version = context_.EncoderVersion())
                Append(QStringLiteral("GOGO.DLL ") + *version);
        });
    // Appending scrolled to the empty last lines: the reader starts at the top.
    Memo1->moveCursor(QTextCursor::Start);
}
