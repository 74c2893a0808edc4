#pragma once
// TArchiver: one common archiver library (the "UNLHA32.DLL" family, our
// libunlha32.so and its siblings) behind the operations every such library
// exports. The bindings (ArchiverDlls.h) map each operation to their
// library's exports; this class adds listing through a list of wildcard
// masks matched as regular expressions.
//
// Every operation that reaches the library binds its export first and throws
// OsError (the loader's text, "\r\n", the export name) when it cannot; the
// library's result codes are passed through. One thread at a time: the GUI
// thread, and a command's own thread while the GUI thread waits for it
// (archive/ArchiverProgress.h); an object serves one listing, check or
// command and is then deleted. An archive left open is closed by the
// destructor.
//
// Calling order of a listing: GetRunning (1: busy, give up), OpenArchive,
// FindFirst or FindFirstMasks, then while the result is 0 read the entry's
// fields and call FindNext or FindNextMasks; CloseArchive.
#include "foundation/AutoDll.h"
#include "platform/ArcProgress.h"
#include "platform/FileTime.h"

#include <QString>
#include <boost/regex.hpp>

#include <cstdint>
#include <vector>

class TArchiver : public TAutoDllEx {
public:
    // Expands the folder macros in folder, then loads "NAME.DLL" from it (the
    // program's folder and the library path when empty). Never throws: a
    // missing library leaves GetHandle() null.
    TArchiver(const QString& dllName, const QString& folder);
    ~TArchiver() override;

    virtual QString GetDllName() const = 0;
    virtual int GetVersion() = 0;
    virtual int GetRunning() = 0;
    // Runs one command line; 0 is success. output (may be null, size 0)
    // receives the library's output text, size in characters.
    virtual int Command(void* ownerWindow, const QString& commandLine, char16_t* output, int size) = 0;
    // Registers proc for the progress of the commands and archive opens of
    // the calling thread (null: none). False when the library reports no
    // progress: its work then cannot be followed or stopped.
    virtual bool SetProgressCallback(ArcProgressProc proc, void* user);
    // 1 when the library can handle the file.
    virtual int CheckArchive(const QString& path) = 0;
    virtual int QueryFunctionList(int function) = 0;
    virtual bool OpenArchive(void* ownerWindow, const QString& path) = 0;
    // Why the last OpenArchive of this thread failed, as the library words
    // it; empty when the library does not say.
    virtual QString LastOpenError() { return QString(); }
    virtual int CloseArchive() = 0;
    // 0: an entry is current; -1: none; anything else: the library's error.
    virtual int FindFirst(const QString& wildcard) = 0;
    virtual int FindNext() = 0;
    // Like FindFirst/FindNext, but only entries whose whole path ("/"
    // separated) matches one of the comma-text masks become current. Throws
    // boost::regex_error for a mask that is no valid pattern.
    virtual int FindFirstMasks(const QString& masks);
    // FindFirstMasks for the entries inside one folder: an entry passes when
    // its path is folder ("/" at its end), taken as it is written, followed
    // by a text that one of the masks matches. A folder named "foo (1)" is
    // thus no pattern.
    int FindFirstMasksIn(const QString& folder, const QString& masks);
    virtual int FindNextMasks();
    // Sizes and times: 1 (non-zero for times) when the value is valid; the
    // variable is left alone otherwise.
    virtual int GetArcFileSize(std::uint64_t& size) = 0;
    virtual int GetArcOriginalSize(std::uint64_t& size) = 0;
    virtual int GetArcCompressedSize(std::uint64_t& size) = 0;
    // The current entry's path in the archive / method; 0 is success. size in
    // characters; the text is cut to size - 1 and terminated.
    virtual int GetFileName(char16_t* buffer, int size) = 0;
    virtual int GetMethod(char16_t* buffer, int size) = 0;
    virtual int GetOriginalSize(std::uint64_t& size) = 0;
    virtual int GetCompressedSize(std::uint64_t& size) = 0;
    virtual int GetWriteTime(FILETIME64& time) = 0;
    virtual int GetCreateTime(FILETIME64& time) = 0;
    virtual int GetAccessTime(FILETIME64& time) = 0;
    // Read-only 1, hidden 2, system 4, folder 16.
    virtual int GetAttribute() = 0;

    // "*.txt" -> "^.*\.txt$": "*" is any text, "?" a literal question mark,
    // "(", ")", "{", "}", "|" keep their pattern meaning.
    static QString WildcardToRegex(const QString& mask);
    // Whether the current entry passes the compiled masks.
    bool MatchMasks();

protected:
    std::vector<boost::wregex> CompiledMasks;
};
