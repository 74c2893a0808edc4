/*
 * Turns an exception into text, preferring the program's own Exception over what().
 */
#include "foundation/ExceptionText.h"

#include "platform/Exception.h"

QString ExceptionText(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

QStringList ExceptionLines(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    if (!ex)
        return {QString::fromUtf8(e.what())};
    QStringList lines = ex->Lines();
    lines.removeAll(QString());
    // An Exception whose lines are all blank still yields one empty line, never an empty list.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}
