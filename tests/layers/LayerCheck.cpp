/*
 * Checks a source tree against the layer table in two steps: ParseTable turns the markdown into
 * Layer rows plus error strings, and CheckTree reads every source file and judges each include
 * line against those rows. A file's layer comes from LayerOf, which scores every table path with
 * MatchScore and keeps the best. The layers a file may include come from Reach, which follows Uses
 * transitively. Quoted includes are judged by layer, and angled Q headers by the Qt level of the
 * including file's layer. CheckTree never looks at Table::Errors, so callers check those first.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace layers {

namespace {

// Splits a markdown row on '|' and drops the pieces before the first bar and after the last one,
// so "| a | `b/` |" gives ["a", "`b/`"]. A line with no bar gives an empty list, which ParseTable
// treats as not a table line.
QStringList Cells(const QString& line)
{
    QStringList cells = line.trimmed().split(QLatin1Char('|'));
    if (cells.size() < 2)
        return {};
    cells.removeFirst();
    cells.removeLast();
    for (QString& c : cells)
        c = c.trimmed();
    return cells;
}

// Removes backticks and turns commas into spaces before splitting, so "`ui/`, `logic/forms/`"
// gives ["ui/", "logic/forms/"]. An empty cell gives an empty list.
QStringList Words(const QString& cell)
{
    QString plain = cell;
    plain.remove(QLatin1Char('`'));
    plain.replace(QLatin1Char(','), QLatin1Char(' '));
    return plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// How well path matches a table path: 0 not at all, else the longer the
// better; a file pattern beats any folder.
int MatchScore(const QString& tablePath, const QString& file)
{
    // A folder path scores its own length, so for logic/forms/F.h the path "logic/forms/" (12)
    // beats "logic/" (6).
    if (tablePath.endsWith(QLatin1Char('/')))
        return file.startsWith(tablePath) ? int(tablePath.size()) : 0;
    // "dir/Stem.*" matches that stem with any extension in the same folder, but nothing in a
    // subfolder. Its score of 100000 puts it above any folder path shorter than that.
    if (tablePath.endsWith(QLatin1String(".*"))) {
        const QString stem = tablePath.chopped(1); // keeps the "."
        return file.startsWith(stem) && !file.mid(stem.size()).contains(QLatin1Char('/')) ? 100000 : 0;
    }
    // A plain file path counts only on an exact match.
    return file == tablePath ? 100000 : 0;
}

// Returns the layer whose path scores highest for the file, or nullptr when no path matches. The
// strict > keeps the first layer in table order on a tie.
const Layer* LayerOf(const Table& table, const QString& file)
{
    const Layer* best = nullptr;
    int bestScore = 0;
    for (const Layer& l : table.Layers)
        for (const QString& p : l.Paths)
            if (const int s = MatchScore(p, file); s > bestScore) {
                best = &l;
                bestScore = s;
            }
    return best;
}

// Every layer name reachable from name through Uses, name included.
QSet<QString> Reach(const Table& table, const QString& name)
{
    // Walks Uses depth first, and the seen set stops cycles and repeats. With the test table, ui
    // reaches ui, logic, base, plug and base-core. A used name that has no row is still added but
    // leads nowhere.
    QSet<QString> seen{name};
    QStringList todo{name};
    while (!todo.isEmpty()) {
        const QString n = todo.takeLast();
        // Every row with this name is followed, so rows sharing a name merge their Uses.
        for (const Layer& l : table.Layers)
            if (l.Name == n)
                for (const QString& u : l.Uses)
                    if (!seen.contains(u)) {
                        seen.insert(u);
                        todo.append(u);
                    }
    }
    return seen;
}

// Hidden and build folders are skipped at any depth, while SourceFiles skips tests/ and bench/
// only at the root.
bool IsSkippedFolder(const QFileInfo& dir)
{
    const QString name = dir.fileName();
    return name.startsWith(QLatin1Char('.')) || QFileInfo::exists(dir.filePath() + QStringLiteral("/CMakeCache.txt"));
}

// Walks root with an explicit stack of root-relative paths, starting from the empty path for root
// itself, and collects .h and .cpp files. Symlinked folders are not entered, which also keeps a
// link loop from repeating. The final sort makes the result independent of the stack order, so
// reports come out in path order.
QStringList SourceFiles(const QString& root)
{
    QStringList files;
    QStringList todo{QString()};
    while (!todo.isEmpty()) {
        const QString rel = todo.takeLast();
        const QDir dir(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
        for (const QFileInfo& e : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                                                    QDir::Name)) {
            const QString path = rel.isEmpty() ? e.fileName() : rel + QLatin1Char('/') + e.fileName();
            if (e.isDir() && !e.isSymLink()) {
                if (IsSkippedFolder(e) || (rel.isEmpty() && (e.fileName() == QLatin1String("tests") ||
                                                             e.fileName() == QLatin1String("bench"))))
                    continue;
                todo.append(path);
            } else if (e.isFile() && (path.endsWith(QLatin1String(".h")) || path.endsWith(QLatin1String(".cpp")))) {
                files.append(path);
            }
        }
    }
    files.sort();
    return files;
}

} // namespace

// Scans to the first line whose first cell is "Layer", then reads rows until the first line that
// doesn't start with '|'. Problems are added to Errors while parsing goes on, so one call reports
// all of them. A row with bad fields is still appended; only a row without four cells is dropped.
Table ParseTable(const QString& markdown)
{
    Table table;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size() && Cells(lines[i]).value(0) != QLatin1String("Layer"))
        ++i;
    if (i == lines.size()) {
        table.Errors << QStringLiteral("no table with a \"Layer\" column");
        return table;
    }
    const QStringList header = Cells(lines[i]);
    // A wrong header is reported, but the rows below it are still read.
    if (header != QStringList{"Layer", "Paths", "Qt", "Uses"})
        table.Errors << QStringLiteral("the columns must be Layer | Paths | Qt | Uses");
    // i += 2 steps over the header and the |---| separator line that follows it.
    for (i += 2; i < lines.size() && lines[i].trimmed().startsWith(QLatin1Char('|')); ++i) {
        const QStringList c = Cells(lines[i]);
        if (c.size() != 4) {
            table.Errors << QStringLiteral("row without four cells: ") + lines[i];
            continue;
        }
        // The name is the first word of its cell. Qt is the trimmed cell text as written, so
        // "`Core`" with backticks fails the check below.
        Layer l{Words(c[0]).value(0), Words(c[1]), c[2], Words(c[3])};
        if (l.Name.isEmpty() || l.Paths.isEmpty())
            table.Errors << QStringLiteral("row without a name or paths: ") + lines[i];
        if (l.Qt != QLatin1String("none") && l.Qt != QLatin1String("Core") && l.Qt != QLatin1String("Widgets"))
            table.Errors << l.Name + QStringLiteral(": Qt must be none, Core or Widgets");
        table.Layers.append(l);
    }
    QSet<QString> names;
    // Each later row that repeats a seen name adds one error.
    for (const Layer& l : table.Layers) {
        if (names.contains(l.Name))
            table.Errors << l.Name + QStringLiteral(": named twice");
        names.insert(l.Name);
    }
    // This runs only after all rows are read, so a layer may use one listed below it.
    for (const Layer& l : table.Layers)
        for (const QString& u : l.Uses)
            if (!names.contains(u))
                table.Errors << l.Name + QStringLiteral(" uses the unknown layer ") + u;
    if (table.Layers.isEmpty())
        table.Errors << QStringLiteral("the layer table has no rows");
    return table;
}

// For each source file, finds its layer and the layers it reaches, then matches each line against
// the two include patterns. A file that is in no layer or can't be read gets one violation, and
// its lines are skipped.
Result CheckTree(const Table& table, const QString& root, const QString& qtCoreDir)
{
    Result result;
    // quoted captures the text between the quotes. angled matches only names starting with Q with
    // at most one /-part, so <QtCore/QString> gives "QtCore/QString" while <vector> and
    // <gtest/gtest.h> don't match.
    static const QRegularExpression quoted(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)\")"));
    static const QRegularExpression angled(QStringLiteral(R"(^\s*#\s*include\s*<((Q[A-Za-z0-9]*)(/[A-Za-z0-9_.]+)?)>)"));
    for (const QString& file : SourceFiles(root)) {
        // Files counts every source file found, including those later reported as in no layer.
        ++result.Files;
        const Layer* own = LayerOf(table, file);
        if (!own) {
            result.Violations << file + QStringLiteral(": in no layer of the table");
            continue;
        }
        const QSet<QString> allowed = Reach(table, own->Name);
        QFile f(root + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly)) {
            result.Violations << file + QStringLiteral(": cannot be read");
            continue;
        }
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // Line numbers in reports are 1-based.
            const QString where = file + QLatin1Char(':') + QString::number(n + 1) + QStringLiteral(": ");
            if (const auto m = quoted.match(lines[n]); m.hasMatch()) {
                const QString target = m.captured(1);
                const QString top = target.section(QLatin1Char('/'), 0, 0);
                // Only paths whose first part is a folder of root are checked, so "A.moc" or a
                // path into an outside library is skipped.
                if (!target.contains(QLatin1Char('/')) || !QFileInfo(root + QLatin1Char('/') + top).isDir())
                    continue;
                // Includes counts every checked in-tree include, whatever the verdict.
                ++result.Includes;
                const Layer* to = LayerOf(table, target);
                if (!to)
                    result.Violations << where + QStringLiteral("includes ") + target + QStringLiteral(", which is in no layer");
                else if (!allowed.contains(to->Name))
                    result.Violations << where + QStringLiteral("includes ") + target + QStringLiteral(" of layer ") +
                                             to->Name + QStringLiteral(", which layer ") + own->Name +
                                             QStringLiteral(" does not use");
            } else if (const auto q = angled.match(lines[n]); q.hasMatch()) {
                const QString header = q.captured(1);
                // A Widgets layer accepts every Q header, and a Qt value outside the three,
                // already a table error, checks nothing.
                if (own->Qt == QLatin1String("none"))
                    result.Violations << where + QStringLiteral("includes <") + header + QStringLiteral("> in Qt-free layer ") +
                                             own->Name;
                else if (own->Qt == QLatin1String("Core")) {
                    // A prefixed header must start with QtCore/. A bare one like <QString> counts
                    // only if a file of that name exists in qtCoreDir, so <QWidget> fails.
                    const bool core = header.contains(QLatin1Char('/'))
                                          ? header.startsWith(QLatin1String("QtCore/"))
                                          : QFileInfo::exists(qtCoreDir + QLatin1Char('/') + header);
                    if (!core)
                        result.Violations << where + QStringLiteral("includes <") + header +
                                                 QStringLiteral(">, not a QtCore header, in layer ") + own->Name;
                }
            }
        }
    }
    return result;
}

} // namespace layers
