#include "ftp/FtpRemoteLookup.h"

#include "filelist/core/FileData.h"
#include "foundation/PathUtil.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpNameLock.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <sys/stat.h>

namespace {

// The folder whose listing answers for path; the root, which no folder
// holds, is looked for in its own.
QString ListedIn(const QString& path)
{
    const QString folder = platform::ParentPath(path);
    return folder.isEmpty() && path.startsWith(u'/') ? QStringLiteral("/") : folder;
}

QString CaseKey(const QString& name) { return name.toCaseFolded(); }

// What follows the first dot after a name's start (".php", ".tar.gz"), or
// nothing.
QString Suffix(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.', 1);
    return dot < 0 ? QString() : name.mid(dot);
}

// The form of a name a host's rule may go by: a dot-name or not, and its
// suffix (step 12).
QString FormKey(const QString& name)
{
    return (name.startsWith(u'.') ? QStringLiteral(".") : QStringLiteral("-")) + Suffix(name);
}

// A name of name's form no folder holds.
QString MadeUpOfForm(const QString& name)
{
    return (name.startsWith(u'.') ? QStringLiteral(".") : QString()) + QStringLiteral("vesk2-nothere-")
           + QString::number(QRandomGenerator::global()->generate64(), 16) + Suffix(name);
}

// The entry's type and permission bits as st_mode holds them, where the
// listing gives them (an ls-style column, MLSD's UNIX.mode); 0 otherwise. A
// link's own bits say nothing of its target.
std::uint32_t ShownMode(const FtpListItem& item)
{
    unsigned bits = 0;
    if (item.ItemType == ditSymbolicLink || !kelnor::ModeStringToBits(item.PermissionDisplay(), bits)) return 0;
    return (item.ItemType == ditDirectory ? S_IFDIR : S_IFREG) | bits;
}

} // namespace

std::function<FtpPresence(const QString& path)> FtpLookNow(TFtpEx* connection)
{
    return [connection](const QString& path) { return FtpRemoteLookup(connection).Now(path); };
}

bool FtpRemoteLookup::Folder::WouldShow(const QString& name) const
{
    return Listed && !Cut && !Unseen && (!platform::IsHiddenName(name) || ShowsDotNames);
}

bool FtpRemoteLookup::Folder::HoldsNoFile() const
{
    return Listed && !Cut && !Unseen && std::all_of(Names.begin(), Names.end(), [](const auto& entry) {
               return dirsearch::IsDots(entry.first) || (entry.second.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY);
           });
}

bool FtpRemoteLookup::Folder::Withheld(const QString& name) const { return RefusedBy.count(name) > 0; }

bool FtpRemoteLookup::Folder::FormSaysThere(const QString& name) const
{
    const auto form = Forms.find(FormKey(name));
    return form != Forms.end() && std::find(form->second.begin(), form->second.end(), Refusing::NamesThere)
                                      != form->second.end();
}

FtpRemoteLookup::Refusing& FtpRemoteLookup::Folder::FormOf(const QString& name, Probe p)
{
    return Forms[FormKey(name)][static_cast<int>(p)];
}

void FtpRemoteLookup::Folder::Add(const platform::FindData& fd)
{
    if (!Names.count(fd.Name)) Folds.emplace(ftplisting::FoldedName(fd.Name), fd.Name);
    Names[fd.Name] = fd;
}

void FtpRemoteLookup::Folder::Taken(const QString& name)
{
    if (!Tried) return;
    platform::FindData fd;
    fd.Name = name;
    fd.Size = UnknownFileSize;
    Add(fd);
}

void FtpRemoteLookup::Folder::Erase(const QString& name)
{
    if (!Names.erase(name)) return;
    for (auto [it, end] = Folds.equal_range(ftplisting::FoldedName(name)); it != end; ++it) {
        if (it->second != name) continue;
        Folds.erase(it);
        break;
    }
}

QStringList FtpRemoteLookup::Folder::Twins(const QString& name, const QString& besides) const
{
    QStringList twins;
    for (auto [it, end] = Folds.equal_range(ftplisting::FoldedName(name)); it != end; ++it) {
        if (it->second != name && it->second != besides) twins << it->second;
    }
    return twins;
}

void FtpRemoteLookup::ListFolder(const QString& folder, Folder& f)
{
    f.Names.clear();
    f.Folds.clear();
    f.Doubtful.clear();
    f.Tried = true;
    f.Listed = false;
    f.ListedAt = FtpNameLock::Now();
    f.ShowsDotNames = false;
    f.Cut = false;
    f.Modeless = false;
    f.ListedFile.clear();
    try {
        TSearchRecFtp rec;
        // A part the server cut short holds entries that are there; what it
        // leaves out is not known (Cut).
        ftpsearch::ListFolder(connection_, folder, rec, FtpFolderLinks::AsListed, FtpCutListing::Part);
        f.Cut = bool(rec.Cut);
        // A LIST in the DOS style (IIS) has no permission column: the
        // server keeps no modes. An empty folder (the walk's "." alone)
        // shows no style at all.
        const auto entries = [](const FtpListItem& item) { return !dirsearch::IsDots(item.FileName); };
        f.Modeless = !connection_->ListsWithMlsd() && std::any_of(rec.Items->begin(), rec.Items->end(), entries)
                     && std::none_of(rec.Items->begin(), rec.Items->end(), [&](const FtpListItem& item) {
                            return entries(item) && item.IsUnixItem;
                        });
        for (const FtpListItem& item : *rec.Items) {
            if (item.FileName == QLatin1String(".")) continue;
            if (platform::IsHiddenName(item.FileName)) f.ShowsDotNames = true;
            platform::FindData fd;
            fd.Name = item.FileName;
            // A file the listing gives no size for has none to compare.
            const bool sized = item.Size >= 0 || item.ItemType == ditDirectory;
            fd.Size = sized ? static_cast<std::uint64_t>(std::max<std::int64_t>(item.Size, 0)) : UnknownFileSize;
            fd.CreationTime = fd.LastAccessTime = fd.LastWriteTime =
                ListItemFileTime(item, connection_->TimeZoneMinutes);
            if (item.ItemType == ditDirectory) fd.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
            fd.Mode = ShownMode(item);
            if (f.ListedFile.isEmpty() && item.ItemType == ditFile && item.NameIs == FtpListedName::Exact)
                f.ListedFile = item.FileName;
            f.Add(fd);
            if (item.NameIs != FtpListedName::Exact) f.Doubtful.emplace(item.FileName, item.NameIs);
        }
        f.Listed = true;
    } catch (const Exception& e) {
        // A folder that refuses LIST (an "incoming" folder) tells nothing of
        // its names; a stop or a broken connection passes on.
        if (ClassifyFtpFailure(e, *connection_) != FtpFailure::Refused) throw;
    }
}

bool FtpRemoteLookup::FolderAbsent(const QString& folder, bool fresh)
{
    // The root is there; a relative path names no folder to look for.
    if (!folder.startsWith(u'/') || folder == QLatin1String("/")) return false;
    const Folder& self = folders_[folder];
    if (self.There) return false;
    if (self.Unsure) return self.NoneThere;
    const QString name = platform::LastPart(folder);
    const QString parent = ListedIn(folder);
    Folder& p = folders_[parent];
    if (fresh)
        ListFolder(parent, p);
    else
        Listing(parent);
    if (p.Names.count(name)) return false;
    if (!p.Listed) return FolderAbsent(parent, fresh);
    if (!p.WouldShow(name)) return false;
    // Not listed where it would be: only CWD tells a folder left out of
    // the listing from none.
    return Ask(Probe::Cwd, folder).Is != FtpPresence::Present;
}

QString FtpRemoteLookup::Folder::ListedAs(const QString& name) const
{
    if (Names.count(name)) return name;
    const QStringList twins = Twins(name, QString());
    return twins.isEmpty() ? name : twins.first();
}

FtpRemoteLookup::Folder& FtpRemoteLookup::Listing(const QString& folder, const FtpNameLock* held)
{
    Folder& f = folders_[folder];
    if (!f.Tried || (held && held->OthersLetGoSince(f.ListedAt))) ListFolder(folder, f);
    return f;
}

FtpRemoteLookup::Said FtpRemoteLookup::Ask(Probe p, const QString& path, Weighing weighing)
{
    Said said;
    switch (p) {
    case Probe::Size:
        said.Size = connection_->SizeEx(path);
        if (said.Size >= 0) said.Is = FtpPresence::Present;
        break;
    case Probe::Mdtm:
        said.Time = MdtmTimeText(*connection_, path);
        if (!said.Time.isEmpty()) said.Is = FtpPresence::Present;
        break;
    case Probe::Mlst:
        said.Is = connection_->MlstEx(path, said.Entry);
        break;
    case Probe::Cwd:
        said.Is = connection_->ChangeDirTest(path) ? FtpPresence::Present : FtpPresence::Unknown;
        break;
    }
    // 550, as every server answers SIZE, MDTM and MLST of a name it does
    // not have, and many of a name the user may not see: the words tell.
    // MlstEx gives Absent for its own 550 alone: a server without MLST is
    // sent nothing, and the last reply is another question's.
    const bool refused = p == Probe::Mlst ? said.Is == FtpPresence::Absent
                                          : p != Probe::Cwd && said.Is != FtpPresence::Present
                                                && connection_->LastCmdResult.NumericCode == 550;
    if (refused) {
        const QString reply = TFtpEx::ReplyMessage(connection_->LastCmdResult);
        said.Words = RefusalOf(connection_->LastCmdResult.Text, path);
        said.Withholds = said.Words != FtpRefusal::NoSuchEntry && said.Words != FtpRefusal::Unclear;
        said.Is = said.Withholds ? FtpPresence::Unknown : FtpPresence::Absent;
        if (said.Words == FtpRefusal::NotAllowed && weighing == Weighing::ByForm) WeighByForm(p, path, said);
        if (said.Withholds) {
            Folder& f = folders_[ListedIn(path)];
            f.RefusedBy.insert(platform::LastPart(path));
            if (said.Words == FtpRefusal::NameRefused) f.NameRefusals.emplace(platform::LastPart(path), reply);
        }
    }
    if (said.Is != FtpPresence::Present) return said;
    if (p == Probe::Cwd)
        FolderThere(path);
    else if (!said.There)
        folders_[ListedIn(path)].Of(p) = Answering::Answers;
    return said;
}

void FtpRemoteLookup::WeighByForm(Probe p, const QString& path, Said& said)
{
    // step 12
    const QString name = platform::LastPart(path);
    Folder& f = folders_[ListedIn(path)];
    Refusing& form = f.FormOf(name, p);
    if (form == Refusing::Untold) {
        const Said other = Ask(p, CombinePath(ListedIn(path), MadeUpOfForm(name), u'/'), Weighing::None);
        form = other.Words == FtpRefusal::NoSuchEntry && other.Is == FtpPresence::Absent ? Refusing::NamesThere
               : other.Words == FtpRefusal::NotAllowed && other.Is != FtpPresence::Present ? Refusing::EveryName
                                                                                         : Refusing::Withholds;
    }
    switch (form) {
    case Refusing::NamesThere:
        said.Is = FtpPresence::Present;
        said.There = true;
        said.Withholds = false;
        break;
    case Refusing::EveryName:
        said.Withholds = false;
        break;
    case Refusing::Untold:
    case Refusing::Withholds:
        break;
    }
}

bool FtpRemoteLookup::AnswersForEach(const QString& folder, const Folder& f, const QStringList& twins)
{
    // Each answer costs a command: a listing with more such twins than this
    // says nothing more about the server.
    constexpr qsizetype kTwinsAsked = 8;
    if (twins.size() > kTwinsAsked) return false;
    for (const QString& twin : twins) {
        const QString path = CombinePath(folder, twin, u'/');
        const auto entry = f.Names.find(twin);
        const bool isFolder = entry != f.Names.end() && (entry->second.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY);
        const bool answers = isFolder ? Ask(Probe::Cwd, path).Is == FtpPresence::Present
                                      : Ask(Probe::Size, path, Weighing::None).Is == FtpPresence::Present
                                            || Ask(Probe::Mdtm, path, Weighing::None).Is == FtpPresence::Present;
        if (!answers) return false;
    }
    return true;
}

FtpPresence FtpRemoteLookup::Look(const QString& path, bool fresh, platform::FindData& out, std::int64_t& size,
                                   QString* time, const FtpNameLock* held)
{
    const FtpPresence presence = LookAt(path, fresh, out, size, time, held);
    // The folder's listing is kept in step with what the looks find, so a
    // name found taken is never free by the listing alone.
    Folder& f = folders_[ListedIn(path)];
    if (presence == FtpPresence::Present && f.Tried && !f.Names.count(out.Name)) f.Add(out);
    return presence;
}

FtpRemoteLookup::Answering FtpRemoteLookup::LearnedOfOwn(const QString& folder, Folder& f, Probe p,
                                                          const QString& own)
{
    Answering& known = f.Of(p);
    // A file of the operation's own is there for sure; a listed one may be
    // gone since, so its refusal leaves the question open for the next.
    const QString mine = !own.isEmpty() ? own : f.Own.isEmpty() ? QString() : CombinePath(folder, f.Own, u'/');
    if (mine.isEmpty() || (known != Answering::Untold && known != Answering::RefusedListed)) return known;
    const Said said = Ask(p, mine, Weighing::None);
    known = said.Is == FtpPresence::Present ? Answering::Answers
            : said.Withholds                ? Answering::Denies
            : said.Is == FtpPresence::Absent ? Answering::Misleads
                                             : Answering::Refuses;
    return known;
}

FtpRemoteLookup::Answering FtpRemoteLookup::Learned(const QString& folder, Folder& f, Probe p, const QString& own)
{
    Answering& known = f.Of(p);
    if (LearnedOfOwn(folder, f, p, own) != Answering::Untold) return known;
    Listing(folder);
    // No file to ask about: a folder listed whole that holds none (nothing,
    // or folders alone) leaves the name's own answer all there is. A
    // refused or cut listing may hide the very file.
    if (f.ListedFile.isEmpty()) return f.HoldsNoFile() ? Answering::NoneToAsk : Answering::Untold;
    // Refused, whatever the words: a file of the operation's own may still tell.
    const Said said = Ask(p, CombinePath(folder, f.ListedFile, u'/'), Weighing::None);
    known = said.Is == FtpPresence::Present ? Answering::Answers : Answering::RefusedListed;
    return known;
}

bool FtpRemoteLookup::Vouches(const QString& path, Folder& f, Probe p, const Said& said, const QString& own)
{
    // A refusal in "not allowed" words was weighed as it was asked (step
    // 12): it never vouches.
    if (said.Withholds || said.Is != FtpPresence::Absent) return false;
    const QString folder = ListedIn(path);
    // step 13
    if (said.Words == FtpRefusal::NoSuchEntry) return LearnedOfOwn(folder, f, p, own) != Answering::Misleads;
    // step 14
    const Answering known = Learned(folder, f, p, own);
    if (known == Answering::Untold || known == Answering::RefusedListed)
        f.OwnWouldTell[platform::LastPart(path)] |= 1u << static_cast<int>(p);
    return known == Answering::Answers || known == Answering::NoneToAsk;
}

FtpPresence FtpRemoteLookup::LookAt(const QString& path, bool fresh, platform::FindData& out, std::int64_t& size,
                                     QString* time, const FtpNameLock* held)
{
    if (time) time->clear();
    const QString name = platform::LastPart(path);
    const QString folder = ListedIn(path);
    Folder& f = folders_[folder];
    const auto mdtm = [&] {
        const Said said = Ask(Probe::Mdtm, path);
        if (time) *time = said.Time;
        return said;
    };
    // Another job may have stored the name since the listing was taken.
    if (held && f.Tried && held->OthersLetGoSince(f.ListedAt)) fresh = true;
    // FileNow's questions withheld it just now: asked again, they would
    // only say so again.
    if (std::exchange(f.JustWithheld, QString()) == name && !fresh) {
        MakeFtpFindData(out, f.ListedAs(name), QString(), -1, 0);
        return FtpPresence::Unknown;
    }
    // Or said it stands there, by a refusal that gives no size nor time.
    if (std::exchange(f.JustRefusedThere, QString()) == name && !fresh) {
        MakeFtpFindData(out, f.ListedAs(name), mdtm().Time, -1, MdtmZoneShift(*connection_));
        return FtpPresence::Present;
    }
    // step 1
    const Said sized = Ask(Probe::Size, path);
    size = sized.Size;
    if (sized.Is == FtpPresence::Present) {
        // The file found is named as the server has it, for the question.
        if (!fresh) Listing(folder);
        MakeFtpFindData(out, f.ListedAs(name), mdtm().Time, size, MdtmZoneShift(*connection_));
        return FtpPresence::Present;
    }
    // step 2: in a folder whose MKD was refused and that nothing has shown,
    // only the name's own SIZE could tell: every other question would be
    // refused too (and some servers answer a refused CWD slowly).
    if (f.MayBeMissing()) {
        MakeFtpFindData(out, name, QString(), -1, 0);
        return f.NoneThere ? FtpPresence::Absent : FtpPresence::Unknown;
    }
    bool noFile = Vouches(path, f, Probe::Size, sized, QString());
    // A look anew lists the folder only where the name's own answer
    // vouches for nothing: the listing grows with the folder, the answer
    // does not.
    const bool listAnew = fresh && !noFile;
    if (listAnew || !f.Tried) ListFolder(folder, f);
    // step 3
    auto entry = fresh && !listAnew ? f.Names.end() : f.Names.find(name);
    // A file the listing showed whose own SIZE now vouches that it is not
    // there went since the listing (another client deleted it): the
    // fresher answer holds.
    if (noFile && entry != f.Names.end() && !(entry->second.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY)) {
        f.Erase(name);
        entry = f.Names.end();
    }
    if (entry != f.Names.end()) {
        out = entry->second;
        const bool isFolder = out.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY;
        if (!isFolder && out.Size != UnknownFileSize) size = static_cast<std::int64_t>(out.Size);
        // The listing's time is the server's clock to the minute at best;
        // MDTM is exact where the server has it.
        const QString text = mdtm().Time;
        if (!text.isEmpty()) {
            const std::uint32_t mode = out.Mode;
            MakeFtpFindData(out, name, text, isFolder ? 0 : size, MdtmZoneShift(*connection_));
            out.Mode = mode;
        }
        return FtpPresence::Present;
    }
    // step 4: nothing is in a folder that is not there.
    if (!f.Listed && FolderAbsent(folder, fresh)) return FtpPresence::Absent;
    // step 5: SIZE's 550 told nothing: the name itself is asked about,
    // since a server may resolve it to an entry the listing names
    // otherwise, or refuse SIZE where it answers MDTM (ProFTPD's <Limit
    // SIZE>).
    QString text;
    bool dated = false;
    if (!noFile) {
        const Said said = mdtm();
        text = said.Time;
        dated = said.Is == FtpPresence::Present;
        noFile = Vouches(path, f, Probe::Mdtm, said, QString());
    }
    MakeFtpFindData(out, f.ListedAs(name), text, -1, MdtmZoneShift(*connection_));
    if (dated) return FtpPresence::Present;
    // step 6: a folder may be left out of the listing, and SIZE and MDTM
    // do not see it: MLST names whatever is there, else it takes the CWD.
    // Its "no such entry" leaves a name the listing holds in another form
    // to the rule for such twins (step 8).
    const QStringList twins = f.Twins(name, QString());
    const Said machine = Ask(Probe::Mlst, path);
    if (machine.There) return FtpPresence::Present;
    if (machine.Is == FtpPresence::Present) {
        TakeMlstEntry(path, f.ListedAs(name), machine.Entry, out, size);
        return FtpPresence::Present;
    }
    if (twins.isEmpty() && Vouches(path, f, Probe::Mlst, machine, QString())) return FtpPresence::Absent;
    if (Ask(Probe::Cwd, path).Is == FtpPresence::Present) {
        out.Size = 0;
        out.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
        return FtpPresence::Present;
    }
    // step 7
    if (noFile && twins.isEmpty()) return FtpPresence::Absent;
    // step 8: a server that folds names would take this name for one the
    // listing holds in another form, unless it answers for that one and
    // not for this.
    if (!twins.isEmpty() && !AnswersForEach(folder, f, twins)) return FtpPresence::Unknown;
    // step 9
    if (noFile || (f.WouldShow(name) && !f.Withheld(name))) return FtpPresence::Absent;
    // step 10: a folder this operation made holds what it stored there,
    // unless another job of this program stored the name since.
    const bool othersMayHave = held && held->OthersLetGoSince(f.MadeAt);
    const bool put = f.Put.count(ftplisting::FoldedName(name));
    if (f.Made && !put && !othersMayHave) return FtpPresence::Absent;
    // step 11
    return FtpPresence::Unknown;
}

void FtpRemoteLookup::TakeMlstEntry(const QString& path, const QString& name, const FtpListItem& item,
                                    platform::FindData& out, std::int64_t& size)
{
    out = platform::FindData{};
    out.Name = name;
    out.CreationTime = out.LastAccessTime = out.LastWriteTime = ListItemFileTime(item, connection_->TimeZoneMinutes);
    out.Mode = ShownMode(item);
    if (item.ItemType == ditDirectory) {
        FolderThere(path);
        out.Size = 0;
        out.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
        return;
    }
    out.Size = item.Size >= 0 ? static_cast<std::uint64_t>(item.Size) : UnknownFileSize;
    if (item.Size >= 0) size = item.Size;
}

FtpPresence FtpRemoteLookup::Find(const QString& path, platform::FindData& out, const FtpNameLock* held)
{
    std::int64_t size = -1;
    return Look(path, false, out, size, nullptr, held);
}

FtpPresence FtpRemoteLookup::FindForFile(const QString& path, platform::FindData& out, const FtpNameLock* held,
                                          FtpStoreRoute route)
{
    const QString name = platform::LastPart(path);
    const QString folder = ListedIn(path);
    Folder& f = folders_[folder];
    if (f.MayBeMissing()) return Find(path, out, held);
    Listing(folder);
    // step 9 first. Another job of this program may have stored the name
    // since the listing was taken: the name itself is asked. So is each
    // name of a folder where a question withheld one, and each of a form
    // whose refusals said such a name stands there (a host's rule on some
    // names, which its listing hides too): its own answer tells, which no
    // store of a file beside it would change, so it is asked before the
    // file is sent rather than after.
    const bool stale = held && held->OthersLetGoSince(f.ListedAt);
    const bool rules = !f.RefusedBy.empty() || f.FormSaysThere(name);
    if (f.WouldShow(name) && !rules && !stale && !f.Names.count(name) && f.Twins(name, QString()).isEmpty())
        return FtpPresence::Absent;
    const FtpPresence found = Find(path, out, held);
    if (found != FtpPresence::Unknown || route != FtpStoreRoute::ViaOwnFile) return found;
    // step 15: a 550 of the name's own that says neither, with no file here
    // the same question answered for yet, is weighed against the caller's
    // own file once it stands beside the name (FileNow). Once for a name.
    const auto untold = f.OwnWouldTell.find(name);
    if (untold == f.OwnWouldTell.end() || f.Foretold.count(name)) return found;
    for (const Probe p : {Probe::Size, Probe::Mdtm, Probe::Mlst}) {
        const Answering known = f.Of(p);
        if ((untold->second & (1u << static_cast<int>(p)))
            && (known == Answering::Untold || known == Answering::RefusedListed)) {
            f.Foretold.insert(name);
            return FtpPresence::Absent;
        }
    }
    return found;
}

FtpPresence FtpRemoteLookup::Presence(const QString& path)
{
    platform::FindData found;
    return Find(path, found);
}

FtpPresence FtpRemoteLookup::PresenceBesides(const QString& path, const QString& self, const FtpNameLock* held)
{
    platform::FindData found;
    if (!DiffersInCaseAlone(path, self)) return Find(path, found, held);
    const QString folder = ListedIn(path);
    const QString name = platform::LastPart(path);
    Folder& f = Listing(folder, held);
    if (!f.Listed || f.Cut || !f.Names.count(platform::LastPart(self))) return FtpPresence::Unknown;
    if (f.Names.count(name)) return FtpPresence::Present;
    // The name's own questions: one that withholds it (a host that keeps
    // index.php from the user and its listing, beside INDEX.PHP) says an
    // entry may stand there unseen; an answer for it is self's only where
    // the server shows it folds case (AnswersAsSelf), else another file's;
    // "no such file" is what the listing says, and leaves it to the listing.
    for (const Probe p : {Probe::Size, Probe::Mdtm, Probe::Mlst}) {
        const Said said = Ask(p, path);
        if (said.Withholds) return FtpPresence::Unknown;
        if (said.Is == FtpPresence::Present) {
            if (!AnswersAsSelf(p, path, self, said)) return FtpPresence::Present;
            break;
        }
        if (said.Is == FtpPresence::Absent) break;
    }
    const QStringList twins = f.Twins(name, platform::LastPart(self));
    // Beside another entry of the name in some case, SIZE, MDTM and CWD of
    // path tell: a server that ignores case finds one of them.
    for (const QString& twin : twins) {
        if (CaseKey(twin) == CaseKey(name)) return Find(path, found, held);
    }
    return twins.isEmpty() ? FtpPresence::Absent : FtpPresence::Unknown;
}

bool FtpRemoteLookup::AnswersAsSelf(Probe p, const QString& path, const QString& self, const Said& said)
{
    const QString folder = ListedIn(path);
    const QString name = platform::LastPart(path);
    Folder& f = folders_[folder];
    // A size other than the listing gives self is another file's.
    const platform::FindData& listed = f.Names.at(platform::LastPart(self));
    const std::int64_t answered = p == Probe::Size ? said.Size : p == Probe::Mlst ? said.Entry.Size : -1;
    const bool sized = !(listed.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) && listed.Size != UnknownFileSize;
    if (!said.There && sized && answered >= 0 && static_cast<std::uint64_t>(answered) != listed.Size) return false;
    // A server that ignores case answers the same for the name in a case no
    // entry has (neither self's nor path's, none listed); one that keeps
    // case has no such file. A name of one letter has no such case.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const QChar other = c.isUpper() ? c.toLower() : c.toUpper();
        if (other == c) continue;
        QString variant = name;
        variant[i] = other;
        if (variant == platform::LastPart(self) || CaseKey(variant) != CaseKey(name) || f.Names.count(variant)) continue;
        const Said asked = Ask(p, CombinePath(folder, variant, u'/'));
        return asked.Is == FtpPresence::Present && asked.There == said.There;
    }
    return false;
}

bool FtpRemoteLookup::DiffersInCaseAlone(const QString& a, const QString& b)
{
    return a != b && ListedIn(a) == ListedIn(b) && CaseKey(platform::LastPart(a)) == CaseKey(platform::LastPart(b));
}

bool FtpRemoteLookup::MayTakeForATwin(const QString& path)
{
    const Folder& f = Listing(ListedIn(path));
    // An entry of its own name: the server keeps it apart from its twins.
    if (f.Names.count(platform::LastPart(path))) return false;
    return Ask(Probe::Cwd, path).Is == FtpPresence::Present;
}

FtpListedName FtpRemoteLookup::ListedAs(const QString& path)
{
    const Folder& f = Listing(ListedIn(path));
    const auto doubt = f.Doubtful.find(platform::LastPart(path));
    return doubt == f.Doubtful.end() ? FtpListedName::Exact : doubt->second;
}

FtpPresence FtpRemoteLookup::Now(const QString& path, std::int64_t* size)
{
    platform::FindData found;
    std::int64_t known = -1;
    const FtpPresence presence = Look(path, true, found, known);
    if (size) *size = presence == FtpPresence::Present ? known : -1;
    return presence;
}

FtpPresence FtpRemoteLookup::FileNow(const QString& path, const QString& own)
{
    const QString name = platform::LastPart(path);
    const QString folder = ListedIn(path);
    Folder& f = folders_[folder];
    if (f.MayBeMissing() || !f.Twins(name, QString()).isEmpty()) return Now(path);
    FtpPresence presence = FtpPresence::Unknown;
    for (const Probe p : {Probe::Size, Probe::Mdtm, Probe::Mlst}) {
        // Refused otherwise for a file of ours, or refused alike for a name
        // of this one's form that is not there: its answer tells nothing.
        const Answering known = f.Of(p);
        if (known == Answering::Refuses || known == Answering::Misleads || f.FormOf(name, p) == Refusing::EveryName)
            continue;
        const Said said = Ask(p, path);
        if (said.Is == FtpPresence::Present || Vouches(path, f, p, said, own)) {
            presence = said.Is;
            if (said.There) f.JustRefusedThere = name;
            break;
        }
    }
    // A name a question withheld stays withheld in a listing anew: the
    // folder, however large, is not listed for it again, and the look that
    // follows (the conflict rules') asks it nothing again.
    if (presence == FtpPresence::Unknown && f.Withheld(name)) {
        f.JustWithheld = name;
        return presence;
    }
    if (presence == FtpPresence::Unknown) return Now(path);
    // Taken since the listing: never free by the listing alone again.
    if (presence == FtpPresence::Present && !f.Names.count(name)) f.Taken(name);
    return presence;
}

bool FtpRemoteLookup::NoEntryAt(const QString& path)
{
    const QString folder = ListedIn(path);
    Folder& f = folders_[folder];
    if (!f.Twins(platform::LastPart(path), QString()).isEmpty()) return false;
    return Vouches(path, f, Probe::Mlst, Ask(Probe::Mlst, path), QString());
}

bool FtpRemoteLookup::FolderGone(const QString& path)
{
    if (!path.startsWith(u'/') || path == QLatin1String("/")) return false;
    if (Ask(Probe::Cwd, path).Is == FtpPresence::Present) return false;
    const QString parent = ListedIn(path);
    Folder& p = folders_[parent];
    ListFolder(parent, p);
    const QString name = platform::LastPart(path);
    if (p.Names.count(name) || !p.WouldShow(name) || !p.Twins(name, QString()).isEmpty()) return false;
    Removed(path);
    return true;
}

FtpShownMode FtpRemoteLookup::ModeNow(const QString& path)
{
    Folder& f = folders_[ListedIn(path)];
    if (f.Listed && f.Modeless) return {.Is = FtpShownMode::Kind::NoModes};
    if (f.Withheld(platform::LastPart(path))) return {};
    const auto fileMode = [](const FtpListItem& item) -> FtpShownMode {
        const std::uint32_t mode = ShownMode(item);
        if (!mode || item.ItemType != ditFile) return {};
        return {.Is = FtpShownMode::Kind::Shown, .Bits = mode & 07777u};
    };
    if (!mlstWithoutModes_) {
        const Said machine = Ask(Probe::Mlst, path);
        if (machine.Is == FtpPresence::Present) {
            const FtpShownMode shown = fileMode(machine.Entry);
            if (shown.Is == FtpShownMode::Kind::Shown) return shown;
            mlstWithoutModes_ = machine.Entry.ItemType == ditFile;
        }
    }
    // STAT of one name may cost as much as a listing (vsftpd reads the
    // whole folder for it: 130 ms a name in a folder of 20,000): in a large
    // folder the listing's mode stands, for the caller to say so.
    if (f.Listed && f.Names.size() > kStatFolderEntries) {
        const auto entry = f.Names.find(platform::LastPart(path));
        if (entry == f.Names.end() || !entry->second.Mode || (entry->second.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY))
            return {};
        return {.Is = FtpShownMode::Kind::Listed, .Bits = entry->second.Mode & 07777u};
    }
    FtpListItem line;
    if (connection_->StatEx(path, line) != FtpPresence::Present) return {};
    return fileMode(line);
}

bool FtpRemoteLookup::KnownThere(const QString& path) const
{
    const auto f = folders_.find(path);
    return f != folders_.end() && f->second.There;
}

void FtpRemoteLookup::Stored(const QString& path)
{
    // What the server took a file into is a folder that is there.
    FolderThere(ListedIn(path));
    const auto cached = folders_.find(ListedIn(path));
    if (cached == folders_.end()) return;
    if (cached->second.Made) cached->second.Put.insert(ftplisting::FoldedName(platform::LastPart(path)));
    cached->second.Taken(platform::LastPart(path));
}

void FtpRemoteLookup::StoredFile(const QString& path)
{
    Stored(path);
    folders_[ListedIn(path)].Own = platform::LastPart(path);
}

void FtpRemoteLookup::Removed(const QString& path)
{
    const auto cached = folders_.find(ListedIn(path));
    if (cached != folders_.end()) {
        cached->second.Erase(platform::LastPart(path));
        cached->second.Put.erase(ftplisting::FoldedName(platform::LastPart(path)));
        if (cached->second.Own == platform::LastPart(path)) cached->second.Own.clear();
    }
    const auto self = folders_.find(path);
    if (self != folders_.end()) self->second.There = self->second.Made = self->second.Unseen = false;
}

void FtpRemoteLookup::FolderThere(const QString& path)
{
    folders_[path].There = true;
}

void FtpRemoteLookup::FolderMade(const QString& path)
{
    Stored(path);
    Folder& f = folders_[path];
    f.There = f.Made = true;
    f.MadeAt = FtpNameLock::Now();
    f.Put.clear();
}

void FtpRemoteLookup::MkdRefused(const QString& path, FtpRefusal words)
{
    if (words == FtpRefusal::Exists) {
        // The server says it stands there, and shows nothing of it: a drop
        // box hidden from its folder's listing. Its own listing, where it
        // gives one, shows no name absent.
        Folder& f = folders_[path];
        f.There = f.Unseen = true;
        return;
    }
    // Inside a folder nothing has shown there yet, the refusal is most
    // likely that folder's: every question would only be refused too (and
    // some servers answer a refused CWD slowly). Nothing is in a folder
    // inside one that is not there.
    const auto parent = folders_.find(ListedIn(path));
    const bool parentMissing = parent != folders_.end() && parent->second.MayBeMissing();
    const bool noneThere = parentMissing ? parent->second.NoneThere : NoEntryAt(path);
    Folder& f = folders_[path];
    f.Unsure = true;
    f.NoneThere = noneThere;
}

bool FtpRemoteLookup::MayBeMissing(const QString& path) const
{
    const auto f = folders_.find(path);
    return f != folders_.end() && f->second.MayBeMissing();
}

bool FtpRemoteLookup::MadeEmpty(const QString& path) const
{
    const auto f = folders_.find(path);
    return f != folders_.end() && f->second.Made && f->second.Put.empty();
}

void FtpRemoteLookup::NameRefused(const QString& path, const QString& reply)
{
    refusedNames_[path] = reply;
}

QString FtpRemoteLookup::NameRefusal(const QString& path) const
{
    if (const auto f = folders_.find(ListedIn(path)); f != folders_.end()) {
        const auto said = f->second.NameRefusals.find(platform::LastPart(path));
        // The reply as read ends in its line break.
        if (said != f->second.NameRefusals.end()) return said->second.trimmed();
    }
    if (refusedNames_.empty()) return {};
    for (QString at = path; !at.isEmpty() && at != QLatin1String("/"); at = platform::ParentPath(at)) {
        const auto refused = refusedNames_.find(at);
        if (refused != refusedNames_.end()) return refused->second;
    }
    return {};
}

std::int64_t FtpRemoteLookup::AskedSize(const QString& path, QString& time)
{
    time.clear();
    const Said sized = Ask(Probe::Size, path);
    if (sized.Is != FtpPresence::Present) return -1;
    time = Ask(Probe::Mdtm, path).Time;
    return sized.Size;
}

void FtpRemoteLookup::ListAnew(const QString& folder)
{
    ListFolder(folder, folders_[folder]);
}

bool FtpRemoteLookup::ListedEntry(const QString& path, platform::FindData& out) const
{
    const auto f = folders_.find(ListedIn(path));
    if (f == folders_.end()) return false;
    const auto entry = f->second.Names.find(platform::LastPart(path));
    if (entry == f->second.Names.end()) return false;
    out = entry->second;
    return true;
}

std::int64_t FtpRemoteLookup::ListedSize(const QString& path, QString* time, bool& cut)
{
    cut = false;
    if (time) time->clear();
    const Folder& f = folders_[ListedIn(path)];
    const auto entry = f.Names.find(platform::LastPart(path));
    if (entry != f.Names.end()) {
        // A folder there, or a file the listing gives no size for: nothing
        // to compare.
        const platform::FindData& listed = entry->second;
        if ((listed.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) || listed.Size == UnknownFileSize) return -1;
        if (time) *time = Ask(Probe::Mdtm, path).Time;
        return static_cast<std::int64_t>(listed.Size);
    }
    if (f.Listed && f.Cut) {
        cut = true;
        return -1;
    }
    platform::FindData found;
    std::int64_t size = -1;
    return Look(path, false, found, size, time) == FtpPresence::Present ? size : -1;
}
