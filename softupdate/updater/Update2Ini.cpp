/*
 * Writes and reads the INI file that passes an update job on. The [HostApp] section holds the
 * title, mutex name and command to run, and the [Update] section holds the file type, source and
 * destination. WriteUpdate2Ini puts each value on one line and protects a quoted ExecParam.
 * ReadUpdate2Ini undoes that quoting and rejects a file that lacks any of the three [Update]
 * values.
 */
#include "softupdate/updater/Update2Ini.h"

#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QStringList>

namespace updater {

namespace {

// A line break inside a value would start keys of its own.
QString OneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

QString Unquoted(const QString& value)
{
    // Only one pair of surrounding quotes is removed: a value "a" in quotes gives a, and a single
    // quote character stays as it is.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString QuoteExecParamForIni(const QString& execParam)
{
    // A value that starts and ends with a quote, such as "x" y "z", is wrapped once more, so
    // Unquoted strips only the added pair on reading and gives the value back whole.
    if (execParam.size() >= 2 && execParam.front() == u'"' && execParam.back() == u'"')
        return u'"' + execParam + u'"';
    return execParam;
}

void WriteUpdate2Ini(const QString& path, const Update2Job& job)
{
    QString text;
    const auto key = [&](const char* name, const QString& value) {
        text += QLatin1String(name) + u'=' + OneLine(value) + QStringLiteral("\n");
    };
    text += QStringLiteral("[HostApp]\n");
    key("Title", job.Title);
    key("MutexName", job.MutexName);
    key("ExecPath", job.ExecPath);
    key("ExecParam", QuoteExecParamForIni(job.ExecParam));
    text += QStringLiteral("[Update]\n");
    key("FileType", job.FileType);
    key("SrcFname", job.SrcFname);
    key("DestDir", job.DestDir);
    platform::WriteTextFile(path, text, platform::TextEncoding::Ansi, platform::FileMode::OwnerOnly);
}

Update2Job ReadUpdate2Ini(const QString& path)
{
    const QString text = platform::ReadTextFile(path).text;
    QHash<QString, QString> values; // "section/key" -> value; the first one counts
    QString section;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        // Values are taken exactly: a command line may begin with a blank.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u';')) continue;
        if (line.trimmed().startsWith(u'[') && line.trimmed().endsWith(u']')) {
            // Section and key names are matched without regard to case; keys before any section
            // are stored under "/name" and so are never read.
            section = line.trimmed().mid(1, line.trimmed().size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString k = section + u'/' + line.left(eq).trimmed().toLower();
        // Only the text after the first '=' is the value, so values may themselves contain '='.
        if (!values.contains(k)) values.insert(k, Unquoted(line.mid(eq + 1)));
    }
    Update2Job job;
    job.Title = values.value("hostapp/title");
    job.MutexName = values.value("hostapp/mutexname");
    job.ExecPath = values.value("hostapp/execpath");
    job.ExecParam = values.value("hostapp/execparam");
    job.FileType = values.value("update/filetype");
    job.SrcFname = values.value("update/srcfname");
    job.DestDir = values.value("update/destdir");
    // The host-app keys may be empty but the three update keys may not; the job is returned only
    // when all three are present.
    for (const char* required : {"update/filetype", "update/srcfname", "update/destdir"})
        if (values.value(QLatin1String(required)).isEmpty())
            throw Exception(QStringLiteral("update2.ini: ") + QLatin1String(required) + QStringLiteral(" がありません"));
    return job;
}

} // namespace updater
