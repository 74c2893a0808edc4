#pragma once
// The texts a log buffered since the last call, without time and level.
#include "foundation/Log.h"

#include <QStringList>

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
