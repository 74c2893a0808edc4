#pragma once
// INI settings files. TMemIniFile holds a file in memory and writes it only
// in UpdateFile; TIniFile reads and writes the file on every call. The Ex
// classes add write-or-delete: a value equal to its reader's default is
// removed instead of written, so a file keeps only what differs from the
// defaults.
//
// Section and key names match without regard to case; keys keep file order;
// a new key goes to the end of its section, a new section to the end of the
// file. Value forms are those of ValueText.h (integers decimal or "0x"/"$"
// hex, bools as 1/0), colours those of ColorText.h. A typed read of a value
// that is not of its type (a hand edit, a damaged file) gives the caller's
// default, and the first time each such value is met the operation log
// names it (file, section, key and text; standard error where the process
// has no log): one bad key never ends the start or a dialog. Files are read
// and written by the rule of platform/TextFile.h: a file without a byte-order mark reads as UTF-8 with
// any byte that forms no UTF-8 kept, or as CP932 when it is the older
// program's; it is saved in the form it was read in (a new file as UTF-8
// without mark) where that reads back as the same text, else as UTF-8 with
// its mark (EncodeTextLike), with owner-only permissions. Platform errors on
// reading or writing a file throw (OsError).
#include "foundation/ColorText.h"
#include "platform/FileTime.h"
#include "platform/TextFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

// The parsed form of an INI text. Comment lines (";") are kept where they
// stand, among the keys of their section or before the first section, and
// written back there (a key added goes after them); blank lines, lines
// without "=" and lines that open with "[" but are no section are dropped; names and values are trimmed; a repeated section
// is merged into the first, and a repeated key keeps its first value. A
// value with a blank at an edge is written in double quotes, and a quoted
// text whose inside begins or ends with a blank or a quote reads as that
// inside, so every value reads back as written; other values are written
// and read as they stand.
class IniDocument {
public:
    struct Key {
        QString name;
        QString value;
    };
    // A comment line and the key it stands before (keys.size(): after the
    // last), in file order.
    struct Comment {
        qsizetype before;
        QString line;
    };
    struct Section {
        QString name;
        std::vector<Key> keys;
        QHash<QString, qsizetype> index; // case-folded name -> position in keys
        std::vector<Comment> comments;
    };

    void Parse(const QString& text);
    QString Format() const;
    void Clear()
    {
        sections_.clear();
        leading_.clear();
    }

    const Section* FindSection(const QString& section) const;
    const QString* FindValue(const QString& section, const QString& ident) const;
    const std::vector<Section>& Sections() const { return sections_; }

    // Replaces in place or appends; line breaks in names and values become
    // blanks, since the file has no way to hold them.
    void SetValue(const QString& section, const QString& ident, const QString& value);
    // Each returns true when something was really removed.
    bool DeleteKey(const QString& section, const QString& ident);
    bool EraseSection(const QString& section);

private:
    Section* FindSection(const QString& section);
    Section& AddSection(const QString& name);
    static void AddKey(Section& s, const QString& name, const QString& value);

    std::vector<Section> sections_;
    QStringList leading_; // comment lines before the first section
};

// The most records a list's "Count" may announce: a damaged file must not
// make a reader build millions of records.
inline constexpr int kMaxRecordCount = 10000;

class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString& fileName) : fileName_(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    virtual QString ReadString(const QString& section, const QString& ident, const QString& def) const = 0;
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
    virtual int ReadInteger(const QString& section, const QString& ident, int def) const;
    virtual void WriteInteger(const QString& section, const QString& ident, int value);
    virtual bool ReadBool(const QString& section, const QString& ident, bool def) const;
    virtual void WriteBool(const QString& section, const QString& ident, bool value);
    virtual TDateTime ReadDate(const QString& section, const QString& ident, TDateTime def) const;
    virtual TDateTime ReadDateTime(const QString& section, const QString& ident, TDateTime def) const;
    virtual double ReadFloat(const QString& section, const QString& ident, double def) const;
    virtual TDateTime ReadTime(const QString& section, const QString& ident, TDateTime def) const;
    virtual void WriteDate(const QString& section, const QString& ident, TDateTime value);
    virtual void WriteDateTime(const QString& section, const QString& ident, TDateTime value);
    virtual void WriteFloat(const QString& section, const QString& ident, double value);
    virtual void WriteTime(const QString& section, const QString& ident, TDateTime value);
    // A colour name or integer (ColorText.h); def is a colour text, which
    // must read as one.
    TColor ReadColor(const QString& section, const QString& ident, const QString& def) const;
    // Key names of a section, in order (cleared first).
    virtual void ReadSection(const QString& section, QStringList& strings) const = 0;
    // Section names, in order (cleared first).
    virtual void ReadSections(QStringList& strings) const = 0;
    // Names of the sub-sections of section: for "a\b" and "a\c\d", section
    // "a" gives b and c.
    virtual void ReadSections(const QString& section, QStringList& strings) const;
    // "name=value" lines of a section (cleared first).
    virtual void ReadSectionValues(const QString& section, QStringList& strings) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& ident) = 0;
    virtual void UpdateFile() = 0;
    virtual bool SectionExists(const QString& section) const;
    virtual bool ValueExists(const QString& section, const QString& ident) const;

    // A record count: ReadInteger with default 0, below 0 read as 0, above
    // kMaxRecordCount as kMaxRecordCount.
    int ReadCount(const QString& section, const QString& ident) const;

protected:
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

private:
    // The typed reads: text read as the type by parse, else def, with the
    // value named once (what: "有効な整数値", ...). An empty value is a
    // missing one.
    template <class T, class Parse>
    T ReadTyped(const QString& section, const QString& ident, T def, const char* what, Parse parse) const;
    void ReportUnreadable(const QString& section, const QString& ident, const QString& text, const char* what) const;

    QString fileName_;
    mutable std::mutex reportedLock_;
    mutable QSet<QString> reported_; // section, key and text of each value named
};

// The whole file in memory. Reads and writes of the store are guarded by a
// reader/writer lock, so worker threads may read while the GUI thread
// reloads.
class TMemIniFile : public TCustomIniFile {
public:
    // Reads the file when it exists; a missing file is an empty store.
    explicit TMemIniFile(const QString& fileName);
    // Never writes the file.
    ~TMemIniFile() override = default;

    using TCustomIniFile::ReadSections;
    QString ReadString(const QString& section, const QString& ident, const QString& def) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void ReadSection(const QString& section, QStringList& strings) const override;
    void ReadSections(QStringList& strings) const override;
    void ReadSectionValues(const QString& section, QStringList& strings) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    bool SectionExists(const QString& section) const override;
    bool ValueExists(const QString& section, const QString& ident) const override;
    // Writes the whole store, changed or not, in the encoding found on
    // reading (UTF-8 for a new file), mode 0600. Throws OsError.
    void UpdateFile() override;

    // Drops the store and reads newFileName when reload is set (missing:
    // empty); the store then belongs to newFileName.
    void Rename(const QString& newFileName, bool reload);
    bool Modified() const;
    platform::TextEncoding Encoding() const;
    // Every line of the store as the file would hold it.
    QString GetText() const;

    // A value as read from a file without a mark, both ways
    // (platform::ReadAnsiBothWays): Exact names the value's bytes; Cp932 is
    // none where the bytes are no whole CP932. None for a file with a mark,
    // one of ASCII only, and a key written or deleted since: the store's
    // value is all there is then.
    struct ValueReadings {
        QString Exact;
        std::optional<QString> Cp932;
    };
    std::optional<ValueReadings> ReadStringReadings(const QString& section, const QString& ident) const;

protected:
    void LoadFile(); // caller holds the lock

    mutable std::shared_mutex mutex_;
    IniDocument doc_;
    // The file read both ways, for ReadStringReadings (null: no such file).
    struct BothReadings {
        IniDocument Exact, Cp932;
    };
    std::unique_ptr<BothReadings> readings_;
    // The key no longer holds what the file did.
    void ForgetReadings(const QString& section, const QString& ident);
    // How the file was read (encoding, CP932, line ends): it is written the same way.
    platform::TextContent format_;
    bool modified_ = false;
};

// Every call reads the file; every write or delete saves it at once.
class TIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;

    using TCustomIniFile::ReadSections;
    QString ReadString(const QString& section, const QString& ident, const QString& def) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void ReadSection(const QString& section, QStringList& strings) const override;
    void ReadSections(QStringList& strings) const override;
    void ReadSectionValues(const QString& section, QStringList& strings) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    // Nothing to flush: every write has reached the file.
    void UpdateFile() override {}

private:
    struct Loaded {
        IniDocument doc;
        platform::TextContent format; // as read, without the text
    };
    Loaded Load() const;
    void Save(const Loaded& file);
};

class TMemIniFileEx : public TMemIniFile {
public:
    explicit TMemIniFileEx(const QString& fileName) : TMemIniFile(fileName) {}
    ~TMemIniFileEx() override = default;

    using TMemIniFile::ReadSections;
    void ReadSections(const QString& section, QStringList& strings) const override
    {
        TMemIniFile::ReadSections(section, strings);
    }

    // Write-or-delete: equal to def removes the key, otherwise writes value.
    virtual void WriteStringDef(const QString& section, const QString& ident, const QString& value,
                                const QString& def);
    virtual void WriteIntegerDef(const QString& section, const QString& ident, int value, int def);
    virtual void WriteBoolDef(const QString& section, const QString& ident, bool value, bool def);
    virtual void WriteDateDef(const QString& section, const QString& ident, TDateTime value, TDateTime def);
    virtual void WriteDateTimeDef(const QString& section, const QString& ident, TDateTime value,
                                  TDateTime def);
    // NaN on either side counts as different, so the value is written.
    virtual void WriteFloatDef(const QString& section, const QString& ident, double value, double def);
    virtual void WriteTimeDef(const QString& section, const QString& ident, TDateTime value, TDateTime def);

    // Drops unsaved changes and reads the file again (missing: empty store).
    void Reload();
};

class TIniFileEx : public TIniFile {
public:
    using TIniFile::TIniFile;

    using TIniFile::ReadSections;
    void ReadSections(const QString& section, QStringList& strings) const override
    {
        TIniFile::ReadSections(section, strings);
    }

    virtual void WriteStringDef(const QString& section, const QString& ident, const QString& value,
                                const QString& def);
    virtual void WriteIntegerDef(const QString& section, const QString& ident, int value, int def);
    virtual void WriteBoolDef(const QString& section, const QString& ident, bool value, bool def);
    virtual void WriteDateDef(const QString& section, const QString& ident, TDateTime value, TDateTime def);
    virtual void WriteDateTimeDef(const QString& section, const QString& ident, TDateTime value,
                                  TDateTime def);
    virtual void WriteFloatDef(const QString& section, const QString& ident, double value, double def);
    virtual void WriteTimeDef(const QString& section, const QString& ident, TDateTime value, TDateTime def);
};
