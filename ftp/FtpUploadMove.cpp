#include "ftp/FtpUploadMove.h"

#include "commands/FilePrimitives.h"
#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpMoveProof.h"
#include "ftp/FtpMoveSteps.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"

#include <QScopeGuard>
#include <set>

TFtpUploadMove::TFtpUploadMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                               const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                               const OperationContext& context)
    : TFtpUpload(connection, sources, dests, criteria, ftpmove::Pass(ftpmove::StepOptions(options)), lastAnswer,
                 context),
      MoveOpts(options ? *options : DefaultMoveOptions)
{
}

TFtpUploadMove::~TFtpUploadMove() { TerminateAndWait(); }

void TFtpUploadMove::Execute()
{
    RunFtpOperation(2, [this] {
        TDirFtpUploadMove walker(this, Connection());
        try {
            walker.WalkList(Sources, Dests);
        } catch (...) {
            walker.PutBackModes();
            throw;
        }
    });
}

TDirFtpUploadMove::TDirFtpUploadMove(TFtpUploadMove* thread, TFtpEx* connection)
    : TDirFtpUpload(thread, connection, MoveOptions::ToText(&thread->MoveOpts)), Mover(thread)
{
    Thread->Options.NoMakeEmptyDir = Filters.Filtered();
}

void TDirFtpUploadMove::OnStored(const QString& path)
{
    sent_ = Connection->LastTransferBytes;
    timeStored_ = MdtmTimeText(*Connection, path);
}

void TDirFtpUploadMove::HoldName(const QString& path)
{
    // Holding the waiting files' names, the walk never waits for another:
    // two jobs would wait on each other in a circle.
    if (waiting_.empty() || Held.TryHold(*Connection, path)) {
        TDirFtpUpload::HoldName(path);
        return;
    }
    ProveWaiting([](const QString&) { return true; });
    // The file in hand's line again, after the lines of those proven (a
    // folder taken back has none).
    if (!inHand_.isEmpty()) Log->BeginItem(QStringLiteral("FtpUpload"), inHand_);
    TDirFtpUpload::HoldName(path);
}

void TDirFtpUploadMove::CheckUploaded(const StoredFile& file, std::int64_t remoteSize, const QString& timeNow)
{
    // What the walk read and sent, never the name looked up again: by now
    // it may lead elsewhere.
    if (file.Sent.WhileSent != SentFile::Unchanged)
        throw DeclinedError(QStringLiteral("転送中に変更されたため削除しません(") + file.Source + QLatin1Char(')'));
    FtpMoveProof proof;
    proof.LocalSize = file.Sent.File.Size;
    proof.Sent = file.Bytes;
    proof.System = Connection->SystemDesc;
    proof.RemotePath = file.Destination;
    proof.RemoteSize = remoteSize;
    proof.TimeNow = timeNow;
    // A server that counts the line ends it converts says so here.
    if (file.Bytes.LineEnds > 0) proof.TextSize = Connection->SizeEx(file.Destination, ftASCII);
    proof.TimeTaken = file.TimeStored;
    Log->Append(CheckMoveProof(proof));
}

bool TDirFtpUploadMove::DeleteLocal(const platform::FindData& find, const QString& path, bool folder,
                                    const platform::OpenFolder* in, const platform::LookedEntry& sent,
                                    const std::function<void()>& check)
{
    Log->BeginItem(folder ? QStringLiteral("DelDir") : QStringLiteral("DelFile"), find.Name);
    Thread->SetStatusText(find.Name, true);
    if (check) check();
    // Through the folder held, and only the entry listed (a folder) or sent
    // (a file), unchanged since.
    platform::CheckLookedEntry(in, path, folder ? find.Looked : sent);
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
        && !localsteps::ForceReadOnly(*Thread, find, path, Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer, nullptr, in))
        return false;
    if (folder)
        RemoveDirectoryEntry(nullptr, path, false, in);
    else
        DeleteFileOrRecycle(nullptr, path, false, in);
    Log->Success();
    return true;
}

bool TDirFtpUploadMove::Wait(StoredFile& file)
{
    const QString folder = platform::WithoutTrailingSlashes(platform::FolderPart(file.Source));
    const platform::OpenFolder* here = Here();
    // Waiting files of a folder the walk is no longer in, or under another
    // hold of it, go first: the walk holds only the folders on its way.
    ProveWaiting([&](const QString& waits) { return waits != folder && !platform::IsBelow(folder, waits); });
    if (!waiting_.empty() && waiting_.back().Folder == folder) {
        const Waiting& last = waiting_.back();
        if (!here != !last.In || (here && !platform::IsSameEntry(here->Looked(), last.In->Looked())))
            ProveWaiting([&](const QString& waits) { return waits == folder; });
    }
    if (waiting_.empty() || waiting_.back().Folder != folder) {
        Waiting batch;
        batch.Folder = folder;
        if (here) {
            try {
                batch.In = here->Copy();
            } catch (const OsError&) {
                // Out of descriptors, say: this file is proven now.
                return false;
            }
        }
        waiting_.push_back(std::move(batch));
    }
    Waiting& batch = waiting_.back();
    batch.Names.push_back(std::make_unique<FtpNameLock>());
    batch.Names.back()->TakeOver(Held);
    batch.Files.push_back(std::move(file));
    return true;
}

void TDirFtpUploadMove::ProveWaiting(const std::function<bool(const QString&)>& goes)
{
    while (!waiting_.empty() && goes(waiting_.back().Folder)) {
        Waiting& batch = waiting_.back();
        // One listing of each folder the files went to, taken once all of
        // them are there.
        std::set<QString> listed;
        for (const StoredFile& file : batch.Files) {
            const QString remote = platform::FolderPart(file.Destination);
            if (listed.insert(remote).second) Remote.ListAnew(remote);
        }
        for (std::size_t i = 0; i < batch.Files.size(); ++i) {
            const StoredFile& file = batch.Files[i];
            Thread->CheckStop<FtpStopped>(msg::AbortAll);
            Kept.Done(*Thread, file.Source, [&] {
                return DeleteLocal(file.Find, file.Source, false, batch.In.get(), file.Sent.Entry,
                                   [&] { CheckListed(file); });
            });
            batch.Names[i]->Release();
        }
        waiting_.pop_back();
    }
}

void TDirFtpUploadMove::CheckListed(const StoredFile& file)
{
    if (file.Sent.WhileSent != SentFile::Unchanged) CheckUploaded(file, -1, QString());
    bool cut = false;
    QString timeNow;
    // A server that gave no time at the store gives none now.
    const std::int64_t size = Remote.ListedSize(file.Destination, file.TimeStored.isEmpty() ? nullptr : &timeNow, cut);
    if (cut)
        throw DeclinedError(QStringLiteral("サーバーが一覧を途中で切ったため確かめられず削除しません(") + file.Destination
                            + QLatin1Char(')'));
    CheckUploaded(file, size, timeNow);
}

void TDirFtpUploadMove::OnFinish() { ProveWaiting([](const QString&) { return true; }); }

void TDirFtpUploadMove::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    // The name stays held through the local delete: until then the other
    // job would find this file and take its bytes for this one's.
    const auto release = qScopeGuard([this] {
        Held.Release();
        inHand_.clear();
    });
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.Name), source)) return;
    sent_ = {};
    timeStored_.clear();
    inHand_ = find.Name;
    // A file the conflict rules or the read-only question leave here, or one
    // the program declines to delete, stays with its folder; the walk goes on.
    Kept.Done(*Thread, source, [&] {
        if (!UploadFile(find, source, destination)) return false;
        // Stopped once the file is up: it stays here too.
        Thread->CheckStop<FtpStopped>(msg::AbortAll);
        StoredFile file{find, source, destination, Sent, sent_, timeStored_};
        // Where SIZE answers for it, its own questions prove it now;
        // otherwise it waits for its folder's listing.
        std::int64_t size = -1;
        QString timeNow;
        if (file.Sent.WhileSent == SentFile::Unchanged) {
            size = Remote.AskedSize(destination, timeNow);
            if (size < 0 && Wait(file)) return true;
        }
        return DeleteLocal(find, source, false, Here(), file.Sent.Entry, [&] {
            if (size >= 0 || file.Sent.WhileSent != SentFile::Unchanged) {
                CheckUploaded(file, size, timeNow);
                return;
            }
            Remote.ListAnew(platform::FolderPart(destination));
            CheckListed(file);
        });
    });
}

bool TDirFtpUploadMove::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.Name), source)) return false;
    if (find.Gone) {
        Kept.MarkParentOf(source);
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    // Emptied entry by entry, a read-only folder wants its write bit: asked
    // once, before anything of it goes, and kept whole on no.
    bool cleared = false;
    if (!Kept.Done(*Thread, source, [&] {
            return localsteps::OpenReadOnlyFolder(*Thread, find, source, Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer,
                                                  Here(), &cleared);
        }))
        return false;
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink())
        Unlocked.Push(find, source, cleared);
    if (!EnterFolder(source, destination)) {
        // Nothing in it went up: it stays here, as it was, and so do its
        // parents.
        Kept.MarkParentOf(source);
        Unlocked.Leave(*Thread, source, Here(), [](bool) { return false; });
        return false;
    }
    return true;
}

void TDirFtpUploadMove::OnLeaveDir(const platform::FindData& find, QString& source)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    const QString folder = platform::WithoutTrailingSlashes(source);
    ProveWaiting([&](const QString& waits) { return waits == folder || platform::IsBelow(waits, folder); });
    Unlocked.LeaveEmptied(*Thread, source, Here(), find, Mover->MoveOpts.NoMoveEmptyDir, Kept,
                          [&](const platform::FindData& now, bool) { return DeleteLocal(now, source, true, Here()); });
    Thread->AddDoneSize(1);
}

bool TDirFtpUploadMove::OnUnlisted(const QString& source, const std::exception& error)
{
    // Never removed: what is inside was not seen, let alone moved.
    Kept.Mark(source);
    return TDirFtpUpload::OnUnlisted(source, error);
}

void TDirFtpUploadMove::PutBackModes() { Unlocked.PutBackAll(*Thread); }
