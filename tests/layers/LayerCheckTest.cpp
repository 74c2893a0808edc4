/*
 * Tests the layer checker three ways: ParseTable on a sample table and on broken ones, CheckTree
 * on small temporary trees that vary one file per case, and CheckTree on the real source tree
 * against docs/architecture.md. Each CheckTree case builds a fresh Tree, so no state is carried
 * between cases.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using layers::CheckTree;
using layers::ParseTable;

namespace {

// Returns an empty string when the file can't be opened, which ParseTable then reports as having
// no table.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// base/Tiny.* is a file row inside the base/ folder, and ui also owns logic/forms/ inside logic/,
// which exercises both rules of path scoring. From ui, Reach gives ui, logic, base, plug and
// base-core; from other it gives only other, base and base-core.
const char kTable[] = R"(
Some text before.

| Layer | Paths | Qt | Uses |
|---|---|---|---|
| base-core | `base/Tiny.*` | none | |
| base | `base/` | Core | base-core |
| plug | `plug/` | none | base-core |
| logic | `logic/` | Core | base, plug |
| other | `other/` | Core | base |
| ui | `ui/`, `logic/forms/` | Widgets | logic |

Text after.
)";

// A source tree of the given files (path, text) under a folder of its own.
class Tree {
public:
    // Creates parent folders as needed. A later entry with the same path truncates and replaces an
    // earlier one. QTemporaryDir removes the folder and its files when the Tree is destroyed.
    explicit Tree(const std::vector<std::pair<const char*, const char*>>& files)
    {
        for (const auto& [path, text] : files) {
            const QString full = dir_.path() + QLatin1Char('/') + QString::fromUtf8(path);
            QDir().mkpath(QFileInfo(full).path());
            QFile f(full);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
    }
    QString Root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace

TEST(LayerTable, ReadsRowsAndRefusesABrokenTable)
{
    // Layers keep table order, so index 5 is ui and index 3 is logic.
    const layers::Table t = ParseTable(QString::fromUtf8(kTable));
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join('\n').toStdString();
    ASSERT_EQ(t.Layers.size(), 6);
    EXPECT_EQ(t.Layers[5].Paths, (QStringList{"ui/", "logic/forms/"}));
    EXPECT_EQ(t.Layers[3].Uses, (QStringList{"base", "plug"}));

    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Each case checks only that its message is among the errors. The wrong-columns case also gets
    // a row error, since its row has three cells.
    const Case cases[] = {
        {"no table", "# Layers\nnothing here\n", "no table"},
        {"wrong columns", "| Layer | Paths | Uses |\n|---|---|---|\n| a | `a/` | |\n", "columns"},
        {"unknown layer used", "| Layer | Paths | Qt | Uses |\n|---|---|---|---|\n| a | `a/` | Core | b |\n", "unknown layer b"},
        {"bad Qt", "| Layer | Paths | Qt | Uses |\n|---|---|---|---|\n| a | `a/` | Gui | |\n", "Qt must be"},
        {"no rows", "| Layer | Paths | Qt | Uses |\n|---|---|---|---|\n", "no rows"},
        {"name twice", "| Layer | Paths | Qt | Uses |\n|---|---|---|---|\n| a | `a/` | Core | |\n| a | `b/` | Core | |\n",
         "named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const layers::Table bad = ParseTable(QString::fromUtf8(c.text));
        EXPECT_TRUE(bad.Errors.join('\n').contains(QString::fromUtf8(c.error))) << bad.Errors.join('\n').toStdString();
    }
}

TEST(LayerCheck, ReportsEveryIncludeThatReachesUpOrSideways)
{
    const layers::Table table = ParseTable(QString::fromUtf8(kTable));
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* violation; // empty: none
    };
    const Case cases[] = {
        {"own layer", "logic/A.cpp", "#include \"logic/B.h\"\n", ""},
        {"layer used directly", "logic/A.cpp", "#include \"base/File.h\"\n", ""},
        {"layer used through another", "ui/A.cpp", "#include \"base/Tiny.h\"\n", ""},
        {"include without folder", "logic/A.cpp", "#include \"A.moc\"\n", ""},
        {"up a layer", "base/File.cpp", "\n#include \"logic/A.h\"\n", "base/File.cpp:2: includes logic/A.h of layer logic"},
        {"sideways", "other/X.cpp", "#include \"logic/A.h\"\n", "other/X.cpp:1: includes logic/A.h"},
        {"widget part of a logic folder", "logic/A.cpp", "#include \"logic/forms/F.h\"\n", "includes logic/forms/F.h of layer ui"},
        {"file row beats its folder", "base/Tiny.cpp", "#include \"base/File.h\"\n", "of layer base, which layer base-core"},
        {"file row: any extension", "plug/P.cpp", "#include \"base/Tiny.h\"\n", ""},
        {"Qt-free layer", "plug/P.cpp", "#include <QString>\n", "in Qt-free layer plug"},
        {"Qt-free file row", "base/Tiny.h", "#include <QtCore/QString>\n", "in Qt-free layer base-core"},
        {"Core layer, Core header", "logic/A.cpp", "#include <QString>\n#include <QtCore/QDir>\n", ""},
        {"Core layer, widget header", "logic/A.cpp", "#include <QWidget>\n", "<QWidget>, not a QtCore header"},
        {"Core layer, prefixed widget header", "logic/A.cpp", "#include <QtWidgets/QLabel>\n", "not a QtCore header"},
        {"widget layer", "ui/W.cpp", "#include <QWidget>\n#include \"logic/forms/F.h\"\n", ""},
        {"folder outside the table", "extra/E.cpp", "", "extra/E.cpp: in no layer"},
        {"include outside the table", "logic/A.cpp", "#include \"extra/E.h\"\n", "extra/E.h, which is in no layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // tests/T.cpp sits in the root's tests/ folder and build/gen/G.cpp sits under a folder
        // with CMakeCache.txt. Both include ui and Qt headers from outside any layer, so any
        // violation from them would fail the no-violation cases. qtcore/ holds extensionless
        // headers, so SourceFiles never collects it, and it serves as qtCoreDir.
        const Tree tree({{"base/File.h", ""},
                         {"base/Tiny.h", ""},
                         {"logic/A.h", ""},
                         {"logic/forms/F.h", ""},
                         {"extra/E.h", ""},
                         {"qtcore/QString", ""},
                         {"qtcore/QDir", ""},
                         {"tests/T.cpp", "#include \"ui/W.h\"\n#include <QWidget>\n"},
                         {"build/CMakeCache.txt", ""},
                         {"build/gen/G.cpp", "#include \"ui/W.h\"\n"},
                         {c.file, c.text}}); // last: it may replace one of the files above
        // extra/E.h lies in no layer of kTable. An extra layer covering extra/ is added unless the
        // case is about files outside the table, so E.h adds no violation of its own.
        layers::Table t = table;
        if (!QString::fromUtf8(c.violation).contains(QLatin1String("in no layer")))
            t.Layers.append({"extra", {"extra/"}, "none", {}});
        const layers::Result r = CheckTree(t, tree.Root(), tree.Root() + QStringLiteral("/qtcore"));
        // Only violations that start with the case file are counted, because in the
        // outside-the-table cases extra/E.h is reported too.
        QStringList mine;
        for (const QString& v : r.Violations)
            if (v.startsWith(QString::fromUtf8(c.file)))
                mine << v;
        // An empty expected text means the whole tree must be free of violations.
        if (*c.violation == 0) {
            EXPECT_TRUE(r.Violations.isEmpty()) << r.Violations.join('\n').toStdString();
        } else {
            ASSERT_EQ(mine.size(), 1) << r.Violations.join('\n').toStdString();
            EXPECT_TRUE(mine[0].contains(QString::fromUtf8(c.violation))) << mine[0].toStdString();
        }
    }
}

// The real tree against the table of the architecture document.
TEST(LayerCheck, SourceTreeKeepsTheLayersOfTheArchitectureDocument)
{
    const QString root = QStringLiteral(VESK2_SOURCE_DIR);
    const layers::Table table = ParseTable(ReadText(root + QStringLiteral("/docs/architecture.md")));
    ASSERT_TRUE(table.Errors.isEmpty()) << table.Errors.join('\n').toStdString();
    // Checking for QString first makes a wrong QtCore folder fail here with a clear message, not
    // as a violation on every bare Qt header.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(VESK2_QTCORE_DIR "/QString")));
    const layers::Result r = CheckTree(table, root, QStringLiteral(VESK2_QTCORE_DIR));
    EXPECT_TRUE(r.Violations.isEmpty()) << r.Violations.join('\n').toStdString();
    // Not vacuous: the tree was found and its includes were read.
    EXPECT_GT(r.Files, 100);
    EXPECT_GT(r.Includes, 500);
}
