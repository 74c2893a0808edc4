#pragma once
// Reading logs back in tests.
#include "foundation/AppLogs.h"
#include "foundation/Log.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The texts a log buffered since the last call, without time and level.

inline QStringList TakeLogTexts(TLog& log)
{
    QStringList buffered, texts;
    log.TakeBuffer(buffered);
    for (const QString& line : buffered) {
        int level = 0;
        QString text;
        TLog::SplitBufferLine(line, level, text);
        texts << text;
    }
    return texts;
}

// A process-wide log (the operation log unless told otherwise), installed for
// one test and read back as plain texts.
class CapturedLog {
public:
    explicit CapturedLog(void (*install)(TLog*) = SetOperationLog, int wmApp = 30)
        : install_(install), log(QString(), 2, &window, QEvent::Type(QEvent::User + wmApp), nullptr, 1)
    {
        install_(&log);
    }
    ~CapturedLog() { install_(nullptr); }
    TLog& Sink() { return log; }
    // Every text taken since the log was installed.
    QStringList Lines()
    {
        taken << TakeLogTexts(log);
        return taken;
    }

private:
    void (*install_)(TLog*);
    QObject window;
    TLog log;
    QStringList taken;
};
