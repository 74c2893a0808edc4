/*
 * Builds command lines for a library's Command export from that library's traits (field layout,
 * switch texts, pack style). It runs each command under the progress window and sorts the text the
 * library writes back into the Last* fields. The Extract* methods assemble fields by layout and
 * pass through Extract to Send. Pack builds the list of names, sends a create command and, when a
 * self-extracting file is wanted, may send a second command that converts the archive. Send resets
 * every Last* field first, so after any command they describe that command only.
 */
#include "archive/ArchiverOpe.h"

#include "archive/ArchiverProgress.h"
#include "platform/ArcReport.h"
#include "platform/ArgumentList.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

using T = ArchiverOpeTraits;

// Reads a null-terminated UTF-16 trait text; the callers check an optional trait for null before
// they get here.
QString S(const char16_t* text) { return QString::fromUtf16(text); }

// The archive's folder: up to and including its last "/".
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "a/b.lzh" gives "a/"; a path with no "/" gives an empty folder.
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

QString ArchiverPathField(const QString& path, const QString& prefix)
{
    // The prefix sits inside the quotes, so a switch such as -gb and its path make up one field.
    return QLatin1Char('"') + prefix + platform::EscapeForQuotes(path) + QLatin1Char('"');
}

QString ArchiverFolderMask(const QString& name)
{
    return (name.endsWith(u'/') ? name : name + u'/') + u'*';
}

QString ArchiverSfxName(const QString& archive)
{
    const qsizetype slash = archive.lastIndexOf(u'/');
    const qsizetype dot = archive.lastIndexOf(u'.');
    // The dot counts only in the last path component: "a/b.lzh" gives "a/b.exe", but "a.d/file"
    // gives "a.d/file.exe", and a name with no dot gets ".exe" appended.
    if (dot > slash)
        return archive.left(dot) + QStringLiteral(".exe");
    return archive + QStringLiteral(".exe");
}

TArchiverOpe::TArchiverOpe(void* ownerWindow, std::unique_ptr<TArchiver> binding)
    : OwnerWindow(ownerWindow), Binding(std::move(binding))
{
}

TArchiverOpe::~TArchiverOpe() = default;

TArchiverOpeCommon::TArchiverOpeCommon(const ArchiverOpeTraits& traits, void* ownerWindow,
                                       std::unique_ptr<TArchiver> binding)
    : TArchiverOpe(ownerWindow, std::move(binding)), traits_(traits)
{
}

namespace {

// Room for the names of the files an extraction kept; the count comes first
// in the output, so a longer list only loses names.
constexpr int kOutputChars = 64 * 1024;

} // namespace

bool TArchiverOpeCommon::Send(const QString& line)
{
    // Every result field is cleared, so nothing from an earlier command can leak into this one.
    LastKeptCount = 0;
    LastKept.clear();
    LastDamage.clear();
    LastDamagedCount = 0;
    LastDamaged.clear();
    LastUnchecked.clear();
    LastTrailingDamage.clear();
    LastMemoryLimit.clear();
    LastLeftOutCount = 0;
    LastLeftOut.clear();
    LastMessage.clear();
    LastOther.clear();
    // The buffer is zero-filled, so output the library never wrote reads as an empty text.
    std::vector<char16_t> output(kOutputChars, u'\0');
    // The library works on a thread of its own behind the progress window.
    ArchiverProgress::Run(*Binding, [&] { LastResult = Binding->Command(OwnerWindow, line, output.data(), kOutputChars); });
    // The counts and the reason come first in the output, the names after.
    static const QString kKeptCount = QStringLiteral("existing files kept: ");
    static const QString kKept = QStringLiteral("kept: ");
    static const QString kDamagedCount = QStringLiteral("damaged entries: ");
    static const QString kDamage = QStringLiteral("damage: ");
    static const QString kDamaged = QStringLiteral("damaged (");
    static const QString kNotExtracted = QStringLiteral("not extracted (damaged archive): ");
    static const QString kUnchecked = QStringLiteral("unchecked: ");
    static const QString kTrailingDamage = QStringLiteral("trailing damage: ");
    static const QString kMemoryLimit = QStringLiteral("memory limit: ");
    static const QString kDamagedArchive = QStringLiteral("damaged archive: "); // LastDamage says it
    static const QString kLeftOutCount = QStringLiteral("entries left out: ");
    static const QString kLeftOut = QStringLiteral("left out (");
    static const QString kSkippedCount = QStringLiteral("entries skipped: ");
    static const QString kSkipped = QStringLiteral("skipped (");
    // The text ends at the first NUL the library wrote.
    const QString text = QString::fromUtf16(output.data());
    // Each line as it was before the library escaped it: a name holding a
    // line break came on one line (platform/ArcReport.h).
    QStringList said;
    for (const QString& l : text.split(u'\n'))
        said << QString::fromStdU16String(arcreport::Unescaped(l.toStdU16String()));
    // said keeps every line for LastMessage, while lines is the copy that is parsed and trimmed.
    QStringList lines = said;
    // Empty, or a line the buffer cut short; a one-line reason has no line
    // end and stays.
    if (lines.last().isEmpty() || text.size() >= kOutputChars - 1)
        lines.removeLast();
    // Unchecked, trailing-damage and left-out lines are recorded whatever the result. The lines
    // after the LastResult test are read only when the command failed.
    for (const QString& l : lines) {
        if (l.startsWith(kUnchecked)) {
            LastUnchecked = l.mid(kUnchecked.size());
        } else if (l.startsWith(kTrailingDamage)) {
            LastTrailingDamage = l.mid(kTrailingDamage.size());
        } else if (l.startsWith(kLeftOutCount)) {
            LastLeftOutCount = l.mid(kLeftOutCount.size()).toInt();
        } else if (l.startsWith(kSkippedCount)) {
            // A skipped count and a left-out count fill the same field, and whichever comes later
            // wins.
            LastLeftOutCount = l.mid(kSkippedCount.size()).toInt();
        } else if (l.startsWith(kLeftOut) || l.startsWith(kSkipped)) {
            LastLeftOut << l;
        } else if (LastResult == 0) {
            continue;
        } else if (l.startsWith(kKeptCount)) {
            LastKeptCount = l.mid(kKeptCount.size()).toInt();
        } else if (l.startsWith(kKept)) {
            LastKept << l.mid(kKept.size());
        } else if (l.startsWith(kDamagedCount)) {
            LastDamagedCount = l.mid(kDamagedCount.size()).toInt();
        } else if (l.startsWith(kDamage)) {
            // Only the first damage reason is kept.
            if (LastDamage.isEmpty())
                LastDamage = l.mid(kDamage.size());
        } else if (l.startsWith(kMemoryLimit)) {
            LastMemoryLimit = l.mid(kMemoryLimit.size());
        } else if (l.startsWith(kNotExtracted)) {
            LastDamaged << l.mid(kNotExtracted.size());
        } else if (l.startsWith(kDamaged)) {
            // "damaged (<reason>): <name>"; the reason comes first.
            const qsizetype end = l.indexOf(QStringLiteral("): "), kDamaged.size());
            if (end >= 0)
                LastDamaged << l.mid(end + 3);
        } else if (!l.startsWith(kDamagedArchive) && !l.isEmpty()) {
            LastOther << l;
        }
    }
    // A count line lost to truncation is made up from the number of names that did arrive.
    LastLeftOutCount = std::max(LastLeftOutCount, int(LastLeftOut.size()));
    // On success the kept and damaged counts stay 0 and LastMessage stays empty.
    if (LastResult == 0)
        return true;
    LastKeptCount = std::max(LastKeptCount, int(LastKept.size()));
    LastDamagedCount = std::max(LastDamagedCount, int(LastDamaged.size()));
    // LastMessage joins every non-empty unescaped line, parsed ones included, with " / ".
    said.removeAll(QString());
    LastMessage = said.join(QStringLiteral(" / "));
    return false;
}

bool TArchiverOpeCommon::Extract(const QString& archive, const QString& destination, const QString& entryField,
                                 const QString& switches, bool askBusy)
{
    // A busy refusal returns false with LastResult 0, and it leaves the other Last* fields as the
    // previous command set them.
    LastResult = 0;
    if (askBusy && Binding->GetRunning() == 1)
        return false;
    QString withPassword = switches;
    // The password goes after the switches as -p followed by the quoted, escaped password.
    if (traits_.takesPassword && !Password.isEmpty())
        withPassword += QStringLiteral(" -p") + ArchiverPathField(Password);
    QStringList fields;
    // Each layout places the command word, the archive, the switches, the destination and the
    // entry field in the order its library expects.
    switch (traits_.layout) {
    case T::Lha:
        fields << QStringLiteral("e") << ArchiverPathField(archive, QStringLiteral("-gb")) << withPassword
               << ArchiverPathField(destination) << entryField;
        break;
    case T::Arj:
        fields << withPassword << ArchiverPathField(archive, QStringLiteral("-hb")) << ArchiverPathField(destination)
               << entryField;
        break;
    case T::Plain:
        fields << withPassword << ArchiverPathField(archive) << ArchiverPathField(destination) << entryField;
        break;
    }
    return Send(fields.join(u' '));
}

bool TArchiverOpeCommon::ExtractFile(const QString& archive, const QString& destination, const QString& entry,
                                     bool overwrite)
{
    // A null trait means the library has no such extraction; false is returned before any field is
    // touched.
    if (traits_.fileOverwrite == nullptr)
        return false;
    // Only the Plain layout passes entry names without the -gb prefix.
    const QString prefix = traits_.layout == T::Plain ? QString() : QStringLiteral("-gb");
    return Extract(archive, destination, ArchiverPathField(entry, prefix),
                   S(overwrite ? traits_.fileOverwrite : traits_.fileKeep), true);
}

bool TArchiverOpeCommon::ExtractFolder(const QString& archive, const QString& destination, const QString& folder,
                                       bool overwrite)
{
    if (traits_.folderOverwrite == nullptr)
        return false;
    const QString prefix = traits_.layout == T::Plain ? QString() : QStringLiteral("-gb");
    return Extract(archive, destination, ArchiverPathField(ArchiverFolderMask(folder), prefix),
                   S(overwrite ? traits_.folderOverwrite : traits_.folderKeep), true);
}

bool TArchiverOpeCommon::ExtractAll(const QString& archive, const QString& destination)
{
    if (traits_.all == nullptr)
        return false;
    // Whether extracting everything first checks the library's busy state is a per-library trait.
    return Extract(archive, destination, QStringLiteral("*"), S(traits_.all), traits_.allAsksBusy);
}

bool TArchiverOpeCommon::Pack(const QString& archive, const QString& baseFolder, const QStringList& names,
                              const QString& options, const QString& sfx)
{
    // Pack clears LastMessage itself, because its refusals set a message without reaching Send.
    LastResult = 0;
    LastMessage.clear();
    if (traits_.pack == T::NoPack) {
        LastMessage = QStringLiteral("this library makes no archives");
        return false;
    }
    if (Binding->GetRunning() == 1) {
        LastMessage = QStringLiteral("the library is busy with another command");
        return false;
    }

    QString list;
    for (const QString& name : names) {
        switch (traits_.pack) {
        case T::LhaPack:
            list += ArchiverPathField(name, QStringLiteral("-gb"));
            break;
        case T::Zip32J:
            list += ArchiverPathField(name);
            break;
        default: {
            // A folder, or a name that cannot be read, goes as a folder mask.
            const std::uint32_t attributes = platform::GetFileAttributes(baseFolder + name);
            list += (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ? ArchiverPathField(ArchiverFolderMask(name))
                                                                      : ArchiverPathField(name);
            break;
        }
        }
        list += u' ';
    }
    // The loop removes the trailing separator and any other character up to U+0020.
    while (!list.isEmpty() && list.back().unicode() <= 0x20)
        list.chop(1);

    // A non-empty sfx is the switch text for a self-extracting archive.
    const bool wantSfx = !sfx.isEmpty();
    const QString base = ArchiverPathField(baseFolder);
    QStringList first;
    switch (traits_.pack) {
    // 7-Zip and Yz1 write the .exe name directly, so the second switch below has nothing more to
    // do for them.
    case T::SevenZip:
        first << QStringLiteral("a");
        if (wantSfx)
            first << sfx;
        first << options << QStringLiteral("-r0") << ArchiverPathField(wantSfx ? ArchiverSfxName(archive) : archive)
              << base << list;
        break;
    case T::Cab:
        first << QStringLiteral("-a -r") << options << ArchiverPathField(archive) << base << list;
        break;
    case T::Tar:
        first << QStringLiteral("-c") << options << ArchiverPathField(archive) << base << list;
        break;
    case T::LhaPack:
        first << QStringLiteral("a") << options << ArchiverPathField(archive, QStringLiteral("-gb"))
              << QStringLiteral("-+1x1r2a2") << base << list;
        break;
    case T::Yz1:
        first << QStringLiteral("c -ea1 -r2 -x1") << options;
        if (wantSfx)
            first << sfx;
        first << ArchiverPathField(wantSfx ? ArchiverSfxName(archive) : archive) << base << list;
        break;
    case T::Zip32J:
        first << QStringLiteral("-r -S") << options << ArchiverPathField(archive) << base << list;
        break;
    case T::NoPack:
        return false;
    }
    if (!Send(first.join(u' ')))
        return false;
    if (!wantSfx)
        return true;

    // Cab and LHA convert in a second command: the sfx text, the archive, and the archive's folder
    // as the place for the new file.
    switch (traits_.pack) {
    case T::Cab:
    case T::LhaPack: {
        QStringList second;
        if (traits_.pack == T::LhaPack)
            second << QStringLiteral("s");
        second << sfx << ArchiverPathField(archive) << ArchiverPathField(FolderOf(archive));
        if (!Send(second.join(u' ')))
            return false;
        // The archive goes only once the self-extracting file is really there.
        if (!QFileInfo::exists(ArchiverSfxName(archive))) {
            LastMessage = QStringLiteral("the self-extracting file was not made");
            return false;
        }
        platform::DeleteFile(archive);
        return true;
    }
    case T::Zip32J:
        // ZIP32J converts with the sfx text followed by the quoted archive, and that command's
        // result is Pack's result.
        return Send(sfx + u' ' + ArchiverPathField(archive));
    default:
        return true;
    }
}
