#pragma once
// The saved key list: an HTML table or plain text, from the key-list
// window's columns and rows. Pure text building; the window writes the
// result as UTF-8 without a byte-order mark.
#include <QString>
#include <QStringList>
#include <vector>

struct KeyListRow {
    QString Caption;
    QStringList SubItems; // empty for a category row
};

// "&", "<", ">" and the double quote as entities (the apostrophe stays).
QString EscapeHtml(const QString& text);

// Every cell and the date-time text escaped; lines end in CR LF.
QString KeyBindListHtml(const QStringList& columns, const std::vector<KeyListRow>& rows, const QString& dateTime);
// Cells joined by " | ", nothing escaped.
QString KeyBindListText(const QStringList& columns, const std::vector<KeyListRow>& rows, const QString& dateTime);
