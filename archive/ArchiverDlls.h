#pragma once
// The bindings of TArchiver. TArchiverBinding serves every library that
// lists archives, driven by that library's traits (its row in
// archive/ArchiverRegistry.cpp): it maps the operations to the library's
// exports (prefix + base name, "W"/"A" forms for UNLHA32 and UNARJ32J by the
// TypeAnsi setting, "Ex" sizes and times where the library has them) and
// converts texts, sizes and times into the common form. "ANSI" texts are
// UTF-8 with the native-name rule (a byte that is not UTF-8 is kept as
// U+DC80+byte), so every entry name survives.
//
// Only a binding whose traits switch the Unicode mode can fail to construct
// (OsError when its library or that export is missing). TZip32JDll opens no
// archives: its archive and entry operations return constants without a call.
#include "archive/Archiver.h"

#include <cstdint>
#include <vector>

// How one library's exports look.
struct ArchiverBindingTraits {
    enum Text { WideOrAnsi, Utf8OrAnsi, Ansi };
    enum Time { FileTimeEx, LocalFileTimeEx, DosDateTime, UnixSeconds };
    const char* prefix;
    Text text;
    bool sizeEx;
    Time time;
    std::uint32_t openMode;
    int checkMode;
    bool hasMethod;   // false: every entry's method is ""
    bool cabWildcard; // FindFirst drops the wildcard's first and last character
    // Construction sets <prefix>SetUnicodeMode (1, or 0 under TypeAnsi) and
    // throws OsError when it is missing.
    bool setsUnicodeMode = false;
};

class TArchiverBinding : public TArchiver {
public:
    TArchiverBinding(const QString& dllName, const ArchiverBindingTraits& traits, const QString& folder);
    ~TArchiverBinding() override;

    QString GetDllName() const override;
    int GetVersion() override;
    int GetRunning() override;
    int Command(void* ownerWindow, const QString& commandLine, char16_t* output, int size) override;
    bool SetProgressCallback(ArcProgressProc proc, void* user) override;
    int CheckArchive(const QString& path) override;
    int QueryFunctionList(int function) override;
    bool OpenArchive(void* ownerWindow, const QString& path) override;
    QString LastOpenError() override;
    int CloseArchive() override;
    int FindFirst(const QString& wildcard) override;
    int FindNext() override;
    int GetArcFileSize(std::uint64_t& size) override;
    int GetArcOriginalSize(std::uint64_t& size) override;
    int GetArcCompressedSize(std::uint64_t& size) override;
    int GetFileName(char16_t* buffer, int size) override;
    int GetMethod(char16_t* buffer, int size) override;
    int GetOriginalSize(std::uint64_t& size) override;
    int GetCompressedSize(std::uint64_t& size) override;
    int GetWriteTime(FILETIME64& time) override;
    int GetCreateTime(FILETIME64& time) override;
    int GetAccessTime(FILETIME64& time) override;
    int GetAttribute() override;

    std::uint32_t ArchiveHandle = 0;

private:
    bool UseWide() const;
    bool TypeAnsi() const;
    QByteArray ExportName(const char* base, bool textForm, const char* suffix = "") const;
    // The export named by ExportName, looked up once per binding (a listing
    // calls several for every entry); throws as GetProc does when missing.
    void* Export(const char* base, bool textForm, const char* suffix = "");
    template <class R, class... Args>
    R (*Bound(const char* base, bool textForm, const char* suffix = ""))(Args...)
    {
        return reinterpret_cast<R (*)(Args...)>(Export(base, textForm, suffix));
    }
    int Size(const char* base, std::uint64_t& size);
    int TimeEx(const char* base, FILETIME64& time);
    int UnixTime(const char* base, FILETIME64& time);
    int DosTime(FILETIME64& time);
    int Text(const char* base, char16_t* buffer, int size);

    const QString dllName_;
    const ArchiverBindingTraits& traits_;
    bool open_ = false;
    // Keyed by the texts' addresses (literals), the form and the A/W choice.
    struct BoundExport {
        const char* base;
        const char* suffix;
        bool textForm;
        bool wide;
        void* proc;
    };
    std::vector<BoundExport> exports_;
};

// ZIP32J only creates archives: its library serves GetVersion, GetRunning,
// Command and QueryFunctionList; everything else is a constant.
class TZip32JDll : public TArchiver {
public:
    explicit TZip32JDll(const QString& folder);
    QString GetDllName() const override;
    int GetVersion() override;
    int GetRunning() override;
    int Command(void* ownerWindow, const QString& commandLine, char16_t* output, int size) override;
    bool SetProgressCallback(ArcProgressProc proc, void* user) override;
    int CheckArchive(const QString&) override { return 0; }
    int QueryFunctionList(int function) override;
    bool OpenArchive(void*, const QString&) override { return false; }
    int CloseArchive() override { return -1; }
    int FindFirst(const QString&) override { return -1; }
    int FindNext() override { return -1; }
    int GetArcFileSize(std::uint64_t&) override { return 0; }
    int GetArcOriginalSize(std::uint64_t&) override { return 0; }
    int GetArcCompressedSize(std::uint64_t&) override { return 0; }
    int GetFileName(char16_t*, int) override { return -1; }
    int GetMethod(char16_t*, int) override { return -1; }
    int GetOriginalSize(std::uint64_t&) override { return 0; }
    int GetCompressedSize(std::uint64_t&) override { return 0; }
    int GetWriteTime(FILETIME64&) override { return 0; }
    int GetCreateTime(FILETIME64&) override { return 0; }
    int GetAccessTime(FILETIME64&) override { return 0; }
    int GetAttribute() override { return 0; }
    virtual int QueryEncryption();
};

// Registers proc through the library's <exportName> (our addition; a
// library without it reports no progress): false when it has none.
bool SetLibraryProgressCallback(TAutoDll& library, const char* exportName, ArcProgressProc proc, void* user);

// Local wall-clock FILETIME to UTC, and a DOS date and time to a local
// FILETIME; false for a value that is no valid time.
bool LocalFileTimeToFileTime(FILETIME64 local, FILETIME64& utc);
bool DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time, FILETIME64& local);
