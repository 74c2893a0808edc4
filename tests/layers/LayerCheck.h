#pragma once
// Reads the layer table of docs/architecture.md and checks every
// `#include "folder/..."` and every Qt header of the source tree against it.
//
// The table has the columns Layer | Paths | Qt | Uses. Paths are folders
// ("commands/") or files ("platform/Event.*" for every extension); a file
// belongs to its most specific path. Qt is "none", "Core" or "Widgets".
// Uses names the layers this one builds on; a layer may include its own
// files and those of every layer it reaches through Uses.
#include <QMap>
#include <QString>
#include <QStringList>

namespace layers {

struct Layer {
    QString Name;
    QStringList Paths;
    QString Qt;
    QStringList Uses;
};

struct Table {
    QList<Layer> Layers;
    QStringList Errors; // a table that cannot be read is an error, never an empty table
};

// The first table of the text whose header row starts with "| Layer |".
Table ParseTable(const QString& markdown);

struct Result {
    QStringList Violations; // "file:line: what is wrong"
    int Files = 0;
    int Includes = 0;
};

// Checks every .h and .cpp below root, except tests/, bench/, hidden
// folders and build folders (those holding CMakeCache.txt). qtCoreDir is
// the folder of the QtCore headers: a "Core" layer includes only those.
Result CheckTree(const Table& table, const QString& root, const QString& qtCoreDir);

} // namespace layers
