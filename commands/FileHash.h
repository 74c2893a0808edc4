#pragma once
// TFileHash: the digest of each chosen file on a worker thread ("Hash"),
// computed by the hash library ("hash.dll", libhash.so beside the program),
// one result-log line per file: "<type> (<name>) = <hex>", with
// " Verify : OK" or " Verify : NG" when an expected value was given for that
// position (compared without regard to case, blanks around it ignored).
//
// A file that cannot be hashed gets no result line; it is logged as a failed
// item ("Error:<path> 失敗: <message>"), counted by the scope, and the
// operation no longer counts as succeeded; the other files are still hashed.
// So is a file that another program changed while it was hashed (its size,
// last write time, device or inode differ at the end from the look before),
// "<path>: ハッシュの計算中にファイルが変更されました": its digest would be of no
// state the file ever had.
//
// The worker opens each file itself (a FIFO or device is refused unopened)
// and hands the library the descriptor, which it reads in pieces, asking
// between two reads whether the worker was stopped: a stop is heard inside
// a long file too, within about a tenth of a second of reading whatever
// the medium's speed. The file being read then gets "Error:<path> 失敗:
// 中止" and no digest, and the operation ends as a stop between two files
// ends it.
#include "commands/LocalFileSteps.h"

#include <QString>
#include <QStringList>

class TFileHash : public TLocalFileOperationThread {
public:
    TFileHash(const QString& hashType, const QStringList& sources, const QStringList& verifyValues);
    ~TFileHash() override;

    const QString HashType;
    const QStringList Sources;
    const QStringList VerifyValues; // by position; may be shorter than Sources

    // Where the library is loaded from: the program's folder unless a test
    // points elsewhere before the start.
    QString DllFolder;

    // The comparison suffix for a digest and its expected value, compared
    // without case and without the blanks and control characters at its
    // ends ("" when nothing else is left).
    static QString VerifySuffix(const QString& digest, const QString& expected);

protected:
    void Execute() override;
};

// The algorithm the hash dialog starts with for a library of count
// algorithms: the third (SHA-256 in ours) when there is one, else the first;
// -1 for none.
int DefaultHashTypeIndex(int count);
