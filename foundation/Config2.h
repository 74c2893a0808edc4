#pragma once
// The state file (base path + ".in2"): what the program remembers between
// runs that is not a setting — window rectangle, path history, each tab's
// last folder, the named filter and option sets of the dialogs, the rename
// parameters. Everything is written with plain writes, so a saved key is
// present even at its default; list fields are stored as key name + index
// ("ptn0"), with the number of entries under "Count" ("rep_cnt" and
// "rep1_cnt" in ChgFNameParam). Only UpdateFile writes the file.
#include "foundation/IniFileEx.h"
#include "foundation/OperationOptions.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Selection mode of a filter set: 0 toggle, 1 select, 2 unselect, 3 select anew.
inline constexpr int DefaultSelectMode = 0;

struct FindHistoryEntry {
    QString SetName;
    FindCriteria Criteria;
    int SelMode = DefaultSelectMode;

    bool operator==(const FindHistoryEntry&) const = default;
};

struct PreOptionHistoryEntry {
    QString SetName;
    FindCriteria Criteria;
    CopyOptions CopyOpt;
    MoveOptions MoveOpt;
    DeleteOptions DeleteOpt;

    bool operator==(const PreOptionHistoryEntry&) const = default;
};

// Name part a rename rule works on: 0 whole name, 1 without extension,
// 2 the extension with its period.
struct ChgFNameReplaceEntry {
    QString Name;
    QString Pattern;   // wildcard "*" pattern, or a regular expression
    bool Regex = false;
    bool IgnoreCase = true;
    int Part = 0;
    QString Replace;   // with $n, \U$n, \L$n
    QString Sample;

    bool operator==(const ChgFNameReplaceEntry&) const = default;
};

struct ChgFNameReplace1Entry {
    QString Name;
    QString Src;       // the text to replace
    bool IgnoreCase = true;
    int Part = 0;
    QString Replace;
    QString Sample;

    bool operator==(const ChgFNameReplace1Entry&) const = default;
};

struct ChgFNameParam {
    int PageIndex = 0; // 0 zero fill, 1 zero suppress, 2 replace, 3 detailed replace
    int ZeroFillIndex = 1;  // which number, from 1
    int ZeroFillDigits = 3;
    int ZeroFillPart = 0;
    QString ZeroFillSample = QStringLiteral("ABC12def45ghi6.txt");
    int ZeroSuppressIndex = 1;
    int ZeroSuppressPart = 0;
    QString ZeroSuppressSample = QStringLiteral("ABC012def450ghi006.txt");
    std::vector<ChgFNameReplaceEntry> ReplaceList;   // detailed replace, built-in examples first
    std::vector<ChgFNameReplace1Entry> Replace1List; // plain replace

    bool operator==(const ChgFNameParam&) const = default;
};

// The three examples every detailed replace list starts with.
const std::vector<ChgFNameReplaceEntry>& ChgFNameBuiltinReplaces();

class TConfig2 : public TMemIniFileEx {
public:
    // Reads the file at once; a missing file is an empty store.
    explicit TConfig2(const QString& fileName) : TMemIniFileEx(fileName) {}
    // Never saves.
    ~TConfig2() override = default;

    // DeskTop: the caller passes its current value as the default.
    int GetLeft(int def) const;
    int GetTop(int def) const;
    int GetWidth(int def) const;
    int GetHeight(int def) const;
    int GetStatusHeight(int def) const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetStatusHeight(int value);
    int GetConfigTabNum() const;
    void SetConfigTabNum(int value);

    // History: key = index in decimal.
    QString GetHistory(int index) const;
    void SetHistory(int index, const QString& path);
    void DeleteHistory(int index);

    // Path: one key per pane tab.
    QString GetPath(const QString& key, const QString& def) const;
    void SetPath(const QString& key, const QString& folder);

    // The same two read as places. A file without a mark may hold an
    // earlier build's UTF-8 places beside an older program's CP932 ones,
    // and a value of two-byte UTF-8 pairs reads validly both ways (é is
    // also ﾃｩ): each place is decided by what it names. The reading that
    // isThere finds is taken, the byte-exact one (ReadStringReadings'
    // Exact) first; where neither is there, the byte-exact one when the
    // bytes are UTF-8, else the file's reading.
    using PlaceTest = std::function<bool(const QString& path)>;
    QString GetHistory(int index, const PlaceTest& isThere) const;
    QString GetPath(const QString& key, const QString& def, const PlaceTest& isThere) const;

    // The limits only report: no reader or writer here cuts a list.
    static int GetSelectFileHistoryMax() { return 50; }
    static int GetFindFileHistoryMax() { return 50; }
    static int GetPreOptionHistoryMax() { return 100; }
    static int GetChgFNameHistoryMax() { return 100; }

    // "Count" entries in stored order (capped at kMaxRecordCount); the
    // writers replace the whole section.
    std::vector<FindHistoryEntry> GetSelectFileHistory() const;
    void SetSelectFileHistory(const std::vector<FindHistoryEntry>& list);
    std::vector<FindHistoryEntry> GetFindFileHistory() const;
    void SetFindFileHistory(const std::vector<FindHistoryEntry>& list);
    std::vector<PreOptionHistoryEntry> GetPreOptionHistory() const;
    void SetPreOptionHistory(const std::vector<PreOptionHistoryEntry>& list);

    // The built-in examples come first and once; stored entries equal to one
    // of them by name and pattern, or with empty name and pattern, are dropped.
    ChgFNameParam GetChgFNameParam() const;
    void SetChgFNameParam(const ChgFNameParam& param);

private:
    QString ReadPlace(const QString& section, const QString& ident, const QString& def,
                      const PlaceTest& isThere) const;
    std::vector<FindHistoryEntry> ReadFindHistory(const QString& section, const FindCriteria& def) const;
    void WriteFindHistory(const QString& section, const std::vector<FindHistoryEntry>& list);
};

// The process-wide state store, installed by the main window at start-up and
// removed (nullptr) at shut-down; tests install their own.
TConfig2* Config2();
void SetConfig2(std::unique_ptr<TConfig2> config);
