/*
 * Reads "key=value" version entries from an ELF note of a binary and builds display texts from
 * them: the program's version line, a piece-by-piece version comparison, an hh:mm:ss elapsed time
 * and a minute shift of a file time. Only GetProgramVersionText calls another function here.
 */
#include "foundation/VersionInfo.h"

#include "platform/ElfNote.h"

#include <QStringList>

void GetFileVersionStrings(const QString& fileName, QString* productName, QString* productVersion,
                           QString* originalFilename, QString* fileDescription, QString* fileVersion,
                           QString* companyName, QString* legalCopyright, QString* legalTrademarks,
                           QString* internalName, QString* privateBuild, QString* specialBuild, QString* comments)
{
    QString* const outputs[12] = {productName,  productVersion, originalFilename, fileDescription,
                                  fileVersion,  companyName,    legalCopyright,   legalTrademarks,
                                  internalName, privateBuild,   specialBuild,     comments};
    QString values[12];
    QByteArray section;
    QByteArray desc;
    // Read and checked even when no key is wanted.
    if (platform::ReadElfSection(fileName, ".note.vesk2.version", section)
        && platform::FindElfNote(section, "VESK2", desc)) {
        // The note's descriptor holds NUL-separated "key=value" entries; an entry without '=' or
        // with an empty key is skipped, an unknown key is ignored, and a key given twice keeps its
        // last value.
        for (const QByteArray& entry : desc.split('\0')) {
            const qsizetype eq = entry.indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray key = entry.left(eq);
            for (int i = 0; i < 12; ++i)
                if (key == kVersionKeys[i])
                    values[i] = QString::fromUtf8(entry.mid(eq + 1));
        }
    }
    // Every wanted output is overwritten, so a key missing from the note clears what the caller
    // held.
    for (int i = 0; i < 12; ++i)
        if (outputs[i])
            *outputs[i] = values[i];
}

QString GetProgramVersionText(const QString& fileName, bool stripBitness)
{
    QString version;
    QString comments;
    GetFileVersionStrings(fileName, nullptr, &version, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, &comments);
    if (stripBitness) {
        comments.remove(QStringLiteral(".32bit"));
        comments.remove(QStringLiteral(".64bit"));
    }
    // ProductVersion "1.2.3" and Comments "beta.64bit" with stripBitness give "1.2.3.beta"; with
    // neither key the result is ".".
    return version + QLatin1Char('.') + comments;
}

int CompareVersion(const QString& first, const QString& second)
{
    QStringList a = first.isEmpty() ? QStringList() : first.split(u'.');
    QStringList b = second.isEmpty() ? QStringList() : second.split(u'.');
    while (a.size() < b.size())
        a.append(QString());
    while (b.size() < a.size())
        b.append(QString());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const qsizetype width = std::max(a[i].size(), b[i].size());
        // Left padding with spaces makes a shorter piece sort below a longer one whose first
        // character is above a space: "9" against "10" compares " 9" with "10" and gives -1. A
        // missing piece is empty, so "1" against "1.0" gives -1.
        const QString x = a[i].rightJustified(width, u' ');
        const QString y = b[i].rightJustified(width, u' ');
        const int c = QString::compare(x, y, Qt::CaseSensitive);
        if (c != 0)
            return c > 0 ? 1 : -1;
    }
    return 0;
}

QString FormatElapsedTime(std::uint32_t ms)
{
    // 3,723,456 ms gives 1 hour, 2 minutes and 3 seconds, "01:02:03"; width 2 is only a minimum,
    // so 100 hours print as "100".
    const std::uint32_t hours = ms / 3600000u;
    const std::uint32_t minutes = (ms % 3600000u) / 60000u;
    const std::uint32_t seconds = (ms % 60000u) / 1000u;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

FILETIME64 FileTimeMinusMinutes(FILETIME64 time, std::int64_t minutes)
{
    // A negative count wraps: -2 becomes 2^64-2, the product wraps to 2^64-1,200,000,000, and
    // subtracting that adds 1,200,000,000.
    return time - static_cast<std::uint64_t>(minutes) * 600000000ULL;
}
