#pragma once
// TDirSearchPair: the walker of every operation that carries a tree from one
// place to another (copy, move, uploads, downloads). It walks a list of
// sources as TDirSearch does and hands every hook the matching destination
// path too:
// destinations[i] is the full path that sources[i] is to have, and below a
// folder each entry keeps its name on both sides. The hooks may change the
// destination text they receive (a rename on conflict); the walk never reads
// it back.
//
// Like TDirSearch it keeps its own stack instead of recursing and never
// enters an entry its listing marks as a link (the local side: no link, and
// no folder swapped for one after the listing).
#include "commands/DirSearch.h"
#include "foundation/PathUtil.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

template <typename SearchRec, typename FindDataT>
class TDirSearchPair {
public:
    TDirSearchPair(QChar srcDelimiter, QChar dstDelimiter) : SrcDelimiter(srcDelimiter), DstDelimiter(dstDelimiter) {}
    virtual ~TDirSearchPair() = default;
    TDirSearchPair(const TDirSearchPair&) = delete;
    TDirSearchPair& operator=(const TDirSearchPair&) = delete;

    // Throws Exception "対象のファイル数が合っていない" for lists of unequal
    // length (before any hook), "再帰処理の依存関係です。" for a top-level
    // folder whose destination lies inside it. Any exception closes the open
    // searches and leaves at once; OnFinish is then not called.
    void WalkList(const QStringList& sources, const QStringList& destinations);

    const QChar SrcDelimiter;
    const QChar DstDelimiter;

protected:
    // A walk that reports unlistable folders itself and goes on sets this:
    // they are then passed over at their opening, without OnUnlisted,
    // unless EndsWalk says otherwise.
    bool PassOverUnlisted = false;
    // A walk that must say what it could not take sets this: a source gone
    // since it was listed (or chosen) is not passed over without a word. A
    // listed source that is not there (FindFirst throws a DeclinedError),
    // and a folder gone (or swapped for a link) before its listing, a listed
    // one too, go to OnUnlisted (unless PassOverUnlisted passes a folder
    // below over first); a local listing hands out an entry gone before its
    // look-up marked FindData::Gone, for the hooks to fail.
    bool NameGone = false;
    // As TDirSearch::EndsWalk: a listing failure no folder is passed over for.
    virtual bool EndsWalk(const std::exception& /*error*/) const { return false; }
    // As TDirSearch::PassesOverListedFolder: a source folder of the list.
    virtual bool PassesOverListedFolder(const std::exception& /*error*/) const { return false; }

    // False refuses a top-level source folder.
    virtual bool CheckPair(const QString& source, const QString& destination) = 0;
    virtual void FindFirst(const QString& path, SearchRec& rec) = 0;
    virtual void FindFirstInDir(const QString& folder, SearchRec& rec) = 0;
    virtual bool FindNext(SearchRec& rec) = 0;
    virtual void FindClose(SearchRec& rec) = 0;
    virtual void SaveSearch(SearchRec&) {}
    // As TDirSearch::ResumeSearch.
    virtual void ResumeSearch(SearchRec&) {}
    // The name an entry gets on the destination side (another storage may
    // spell names differently).
    virtual QString DestinationName(const QString& sourceName) const { return sourceName; }

    virtual void OnFile(const FindDataT& find, QString& source, QString& destination) = 0;
    virtual bool OnEnterDir(const FindDataT& find, QString& source, QString& destination) = 0;
    virtual void OnLeaveDir(const FindDataT& find, QString& source) = 0;
    // A source folder below a walked one whose listing failed with error
    // (which names it), as TDirSearch::OnUnlisted: true passes it over and
    // OnLeaveDir follows as for an empty folder; false fails the walk.
    virtual bool OnUnlisted(const QString& /*source*/, const std::exception& /*error*/) { return false; }
    virtual void OnFinish() {}

private:
    // Walks inside a listed source folder, as TDirSearch::WalkDir.
    bool WalkDir(const QString& sourceFolder, const QString& destinationFolder);
};

template <typename SearchRec, typename FindDataT>
void TDirSearchPair<SearchRec, FindDataT>::WalkList(const QStringList& sources, const QStringList& destinations)
{
    if (sources.size() != destinations.size())
        throw Exception(QStringLiteral("対象のファイル数が合っていない"));
    SearchRec rec{};
    for (qsizetype i = 0; i < sources.size(); ++i) {
        try {
            dirsearch::RefuseDotsPath(sources[i]);
            FindFirst(sources[i], rec);
        } catch (const DeclinedError& e) {
            if ((!NameGone && !dynamic_cast<const RefusedListedPath*>(&e)) || !OnUnlisted(sources[i], e))
                throw;
            continue;
        }
        try {
            // Copies: a hook may change them.
            QString source = sources[i];
            QString destination = destinations[i];
            if (dirsearch::IsWalkableFolder(rec.Attr)) {
                if (!dirsearch::IsDots(rec.Name)) {
                    if (!CheckPair(source, destination))
                        throw Exception(QStringLiteral("再帰処理の依存関係です。"));
                    if (OnEnterDir(rec.FindData, source, destination)) {
                        const bool walked = WalkDir(sources[i], destinations[i]);
                        ResumeSearch(rec);
                        QString leave = sources[i];
                        if (walked)
                            OnLeaveDir(rec.FindData, leave);
                    }
                }
            } else {
                OnFile(rec.FindData, source, destination);
            }
        } catch (...) {
            FindClose(rec);
            throw;
        }
        FindClose(rec);
    }
    OnFinish();
}

template <typename SearchRec, typename FindDataT>
bool TDirSearchPair<SearchRec, FindDataT>::WalkDir(const QString& sourceFolder, const QString& destinationFolder)
{
    struct Place {
        QString Source;
        QString Destination;
    };
    // The hooks get copies: what they change must not move the walk.
    struct Ops {
        TDirSearchPair* W;
        void Open(const Place& p, SearchRec& rec) { W->FindFirstInDir(p.Source, rec); }
        bool Next(SearchRec& rec) { return W->FindNext(rec); }
        void Close(SearchRec& rec) { W->FindClose(rec); }
        void Save(SearchRec& rec) { W->SaveSearch(rec); }
        void Resume(SearchRec& rec) { W->ResumeSearch(rec); }
        bool PassOverUnlisted(const std::exception& e) const { return W->PassOverUnlisted && !W->EndsWalk(e); }
        bool PassOverOwn(const std::exception& e) const { return W->PassesOverListedFolder(e); }
        bool NamesGone() const { return W->NameGone; }
        bool Unlisted(const Place& p, const std::exception& e) { return W->OnUnlisted(p.Source, e); }
        Place Child(const Place& p, const QString& name)
        {
            return Place{CombinePath(p.Source, name, W->SrcDelimiter),
                         CombinePath(p.Destination, W->DestinationName(name), W->DstDelimiter)};
        }
        bool Enter(const FindDataT& find, const Place& p)
        {
            QString src = p.Source;
            QString dst = p.Destination;
            return W->OnEnterDir(find, src, dst);
        }
        void File(const FindDataT& find, const Place& p, const QString& name)
        {
            Place child = Child(p, name);
            W->OnFile(find, child.Source, child.Destination);
        }
        void Leave(const FindDataT& find, const Place& p)
        {
            QString src = p.Source;
            W->OnLeaveDir(find, src);
        }
    } ops{this};
    return dirsearch::WalkInside<SearchRec>(Place{sourceFolder, destinationFolder}, ops);
}

// The pair walk over local sources, whatever the destination side: the
// copy's and move's (TDirSearchWinToWin below) and the uploads'
// (TDirSearchWinToUnix, ftp/DirSearchFtpPair.h). The source folders are
// held (localsearch::HeldFolders) and the hooks act on and read a source
// entry through Here() by its name.
class TDirSearchFromLocal : public TDirSearchPair<TSearchRecWin, platform::FindData> {
public:
    explicit TDirSearchFromLocal(QChar dstDelimiter) : TDirSearchPair(u'/', dstDelimiter) {}

protected:
    // As TDirSearchWin::Here, on the source side.
    const platform::OpenFolder* Here() const { return held_.Here(); }
    // Whether source is one of the listed paths (the user's selection), not
    // an entry found below one.
    bool IsListedPath(const QString& source) const { return source == listed_; }

    void FindFirst(const QString& path, TSearchRecWin& rec) override
    {
        listed_ = path;
        held_.FindFirst(path, rec);
    }
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override
    {
        held_.FindFirstInDir(folder, rec, false, false, nullptr, NameGone);
    }
    bool FindNext(TSearchRecWin& rec) override { return localsearch::FindNext(rec); }
    void FindClose(TSearchRecWin& rec) override { held_.Close(rec); }
    void SaveSearch(TSearchRecWin& rec) override { held_.Save(rec); }
    void ResumeSearch(TSearchRecWin& rec) override { held_.Resume(rec); }

private:
    localsearch::HeldFolders held_;
    QString listed_; // the listed path being walked
};

// The local instance: local sources, local destinations.
class TDirSearchWinToWin : public TDirSearchFromLocal {
public:
    TDirSearchWinToWin() : TDirSearchFromLocal(u'/') {}

protected:
    // False when the destination lies inside the source: by the text of the
    // paths, and by where they really are (links in either path resolved), so
    // that a copy can never feed on its own output.
    bool CheckPair(const QString& source, const QString& destination) override;
};
