/*
 * Builds the saved key list as one string, either an HTML table or plain text, from the caller's
 * column titles, rows and a date-time text. Both builders walk the rows once, in order, and treat
 * a row with no sub-items as a category row. The HTML builder passes every cell and the date-time
 * through EscapeHtml, while the text builder copies everything as given.
 */
#include "settingslib/KeyBindListFile.h"

namespace {
// The line end of both outputs; the fixed HTML literals also carry CR LF inside their own text.
const QString kCrLf = QStringLiteral("\r\n");
}

QString EscapeHtml(const QString& text)
{
    QString out = text;
    // The ampersand must be replaced first: replacing it after the others would turn each "&lt;"
    // already written into "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

QString KeyBindListHtml(const QStringList& columns, const std::vector<KeyListRow>& rows, const QString& dateTime)
{
    QString out = QStringLiteral("<html>\r\n<head>");
    out += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    out += QStringLiteral("<title>vesk2 KeyBindList</title></head>\r\n<body text=\"black\" bgcolor=\"white\">\r\n");
    out += QStringLiteral("<h1>vesk2 KeyBindList</h1>\r\n");
    out += QStringLiteral("<table border=1>\r\n");
    out += QStringLiteral("<tr bgcolor=\"silver\">");
    for (const QString& c : columns)
        out += QStringLiteral("<td>") + EscapeHtml(c) + QStringLiteral("</td>");
    out += QStringLiteral("</tr>") + kCrLf;
    for (const KeyListRow& row : rows) {
        // A category row becomes one grey cell spanning three columns; a record row gets its
        // caption and then one cell per sub-item.
        if (row.SubItems.isEmpty()) {
            out += QStringLiteral("<tr bgcolor=\"lightgray\"><td colspan=\"3\">") + EscapeHtml(row.Caption) +
                   QStringLiteral("</td>");
        } else {
            out += QStringLiteral("<tr><td>") + EscapeHtml(row.Caption) + QStringLiteral("</td>");
            for (const QString& s : row.SubItems)
                out += QStringLiteral("<td>") + EscapeHtml(s) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>") + kCrLf;
    }
    out += QStringLiteral("</table>") + kCrLf;
    out += QStringLiteral("<hr>\r\n") + EscapeHtml(dateTime) + QStringLiteral("<br>\r\n");
    out += QStringLiteral("</body></html>");
    return out;
}

QString KeyBindListText(const QStringList& columns, const std::vector<KeyListRow>& rows, const QString& dateTime)
{
    QString out = QStringLiteral("vesk2 KeyBindList\r\n\r\n");
    // For example, columns {"Key", "Command"} give the line "Key | Command". A category row prints
    // its caption alone because it has no sub-items to join.
    out += columns.join(QStringLiteral(" | ")) + kCrLf;
    for (const KeyListRow& row : rows) {
        out += row.Caption;
        for (const QString& s : row.SubItems)
            out += QStringLiteral(" | ") + s;
        out += kCrLf;
    }
    out += QStringLiteral("\r\n\r\n") + dateTime + kCrLf + kCrLf;
    return out;
}
