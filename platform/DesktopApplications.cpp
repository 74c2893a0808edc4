/*
 * Finds the desktop's applications for file types and decides what running a desktop file does.
 * Key files are parsed into maps from group to key to value. ApplicationsForMimeTypes gathers IDs
 * from mimeapps.list and mimeinfo.cache files and resolves each ID to a desktop file in the
 * applications folders. ApplicationOf and ExecProblem turn a [Desktop Entry] group into an
 * application and check its Exec line. ExpandDesktopExec tokenizes Exec and substitutes field
 * codes into argument lists, one list per program start.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace platform {

namespace {

using Group = QHash<QString, QString>;
using KeyFile = QHash<QString, Group>;

// Group and key lines of a Desktop Entry style file; comments, blank lines
// and lines without "=" are skipped; the first of repeated keys stands.
KeyFile ParseKeyFile(const QByteArray& bytes)
{
    KeyFile file;
    QString group;
    const QString text = QString::fromUtf8(bytes);
    // Lines are split on LF only; trimming each line also removes the CR of a CRLF file.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2).toString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line starting with "=" has an empty key and is skipped. Key lines before the first
        // group header are dropped, since group is still empty.
        if (eq <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed().toString();
        // A group header seen twice adds to the same Group, and the first value given for a key
        // stays.
        Group& g = file[group];
        if (!g.contains(key))
            g.insert(key, line.mid(eq + 1).trimmed().toString());
    }
    return file;
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which parses to no groups.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 1 MiB is read; the rest of a longer file is not seen.
    return f.read(1 << 20); // no desktop file or list is larger
}

// The value escapes: \s \n \t \r \\.
QString UnescapeValue(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (v[i] != u'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar c = v[++i];
        switch (c.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters: "\q" stays "\q".
        default: out += u'\\'; out += c; break;
        }
    }
    return out;
}

// Items are trimmed, and empty or blank ones are skipped: "a.desktop; ;b.desktop;" gives two IDs.
QStringList SplitList(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

QStringList ApplicationFolders(const XdgPaths& p)
{
    QStringList folders;
    // DataHome comes first, so the user's own applications folder is searched before the system
    // ones.
    if (!p.DataHome.isEmpty())
        folders << p.DataHome + QStringLiteral("/applications");
    for (const QString& d : p.DataDirs)
        folders << d + QStringLiteral("/applications");
    return folders;
}

QStringList MimeAppsLists(const XdgPaths& p)
{
    QStringList files;
    auto addFolder = [&](const QString& folder) {
        if (folder.isEmpty())
            return;
        // In each folder, the per-desktop lists come before the plain mimeapps.list. Because add
        // ignores an ID it has seen, earlier files take precedence.
        for (const QString& desktop : p.CurrentDesktops)
            files << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
        files << folder + QStringLiteral("/mimeapps.list");
    };
    // Folder order is: configuration home, configuration folders, then the applications folders.
    addFolder(p.ConfigHome);
    for (const QString& d : p.ConfigDirs)
        addFolder(d);
    for (const QString& d : ApplicationFolders(p))
        addFolder(d);
    return files;
}

// An ID "a-b-c.desktop" may be the file a/b-c.desktop or a-b/c.desktop too.
std::optional<DesktopApplication> FindApplication(const QString& id, const QStringList& folders)
{
    // An ID with a slash, a leading dot, or no ".desktop" ending finds nothing.
    if (id.contains(u'/') || id.startsWith(u'.') || !id.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    // The first folder that holds any form of the ID wins.
    for (const QString& folder : folders) {
        QString relative = id;
        for (;;) {
            const QString path = folder + u'/' + relative;
            if (QFileInfo(path).isFile())
                return ReadDesktopApplication(path, id);
            const qsizetype dash = relative.indexOf(u'-');
            if (dash < 0)
                break;
            // Dashes become slashes left to right, one per try: "a-b-c.desktop" tries
            // a-b-c.desktop, then a/b-c.desktop, then a/b/c.desktop.
            relative[dash] = u'/';
        }
    }
    return std::nullopt;
}

// Exec quoting: blanks separate; inside double quotes \" \` \$ \\ escape.
// False on an unterminated quote or a reserved character outside quotes.
bool TokenizeExec(const QString& exec, QStringList& args, QList<bool>& quoted)
{
    QString current;
    bool inQuotes = false, have = false, wasQuoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            // have marks an argument as begun, so a lone "" still yields an empty argument.
            if (have) {
                args << current;
                quoted << wasQuoted;
            }
            current.clear();
            have = wasQuoted = false;
        } else if (c == u'"') {
            // Unlike SplitCommandLine, a quote anywhere in the argument marks it quoted, not just
            // a leading one.
            inQuotes = have = wasQuoted = true;
        } else {
            current += c;
            have = true;
        }
    }
    if (inQuotes)
        return false;
    if (have) {
        args << current;
        quoted << wasQuoted;
    }
    // An Exec of blanks only gives no tokens and counts as a failure.
    return !args.isEmpty();
}

} // namespace

XdgPaths CurrentXdgPaths()
{
    XdgPaths p;
    const QString home = QDir::homePath();
    p.ConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    p.ConfigDirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    p.DataHome = qEnvironmentVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    p.DataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                     .split(u':', Qt::SkipEmptyParts);
    // Lower-cased, so "GNOME:Unity" gives gnome and unity, used as the prefixes of
    // "gnome-mimeapps.list" and "unity-mimeapps.list".
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        p.CurrentDesktops << d.toLower();
    return p;
}

namespace {

DesktopApplication ApplicationOf(const Group& g, const QString& filePath, const QString& id)
{
    DesktopApplication app;
    app.Id = id;
    app.FilePath = filePath;
    app.Exec = UnescapeValue(g.value(QStringLiteral("Exec")));
    // Name[ja] wins over Name, and the ID stands in when neither is present.
    app.Name = UnescapeValue(g.value(QStringLiteral("Name[ja]"), g.value(QStringLiteral("Name"), id)));
    app.Icon = UnescapeValue(g.value(QStringLiteral("Icon")));
    app.WorkingFolder = UnescapeValue(g.value(QStringLiteral("Path")));
    // Only the exact text "true" sets Terminal.
    app.Terminal = g.value(QStringLiteral("Terminal")) == u"true";
    return app;
}

// Why an application's Exec line gives no command; empty when it gives one.
QString ExecProblem(const DesktopApplication& app)
{
    if (app.Exec.trimmed().isEmpty())
        return QStringLiteral("実行するコマンド (Exec) がありません");
    QStringList tokens;
    QList<bool> quoted;
    if (!TokenizeExec(app.Exec, tokens, quoted))
        return QStringLiteral("コマンド (Exec) の引用符が閉じていません: ") + app.Exec;
    // Expanding with no files shows whether a program remains after the field codes. An Exec of
    // only "%f" loses its bare code and leaves nothing.
    if (ExpandDesktopExec(app, {}).isEmpty())
        return QStringLiteral("コマンド (Exec) に実行するプログラムがありません: ") + app.Exec;
    return {};
}

} // namespace

std::optional<DesktopApplication> ParseDesktopApplication(const QByteArray& text, const QString& filePath,
                                                          const QString& id)
{
    const KeyFile file = ParseKeyFile(text);
    const auto it = file.find(QStringLiteral("Desktop Entry"));
    if (it == file.end())
        return std::nullopt;
    const Group& g = *it;
    // Hidden counts only as the exact text "true".
    if (g.value(QStringLiteral("Type")) != u"Application" || g.value(QStringLiteral("Hidden")) == u"true")
        return std::nullopt;
    DesktopApplication app = ApplicationOf(g, filePath, id);
    if (app.Exec.trimmed().isEmpty())
        return std::nullopt;
    return app;
}

DesktopRun ParseDesktopRun(const QByteArray& text, const QString& filePath)
{
    DesktopRun run;
    const KeyFile file = ParseKeyFile(text);
    const auto it = file.find(QStringLiteral("Desktop Entry"));
    // Without a [Desktop Entry] group the result stays OpenFile, so the file opens as any other.
    if (it == file.end())
        return run;
    const Group& g = *it;
    const QString type = g.value(QStringLiteral("Type"));
    const auto refuse = [&run](const QString& reason) {
        run.What = DesktopRun::Refused;
        run.Reason = reason;
        return run;
    };
    // Hidden is checked before the type, so a hidden Link or Application is refused, never run.
    if (g.value(QStringLiteral("Hidden")) == u"true")
        return refuse(QStringLiteral("削除済みとされたエントリです (Hidden=true)"));
    if (type == u"Link") {
        // The URL is unescaped and trimmed before the checks, so " -x" counts as beginning with
        // "-".
        run.Url = UnescapeValue(g.value(QStringLiteral("URL"))).trimmed();
        if (run.Url.isEmpty())
            return refuse(QStringLiteral("リンク先 (URL) がありません"));
        // The opener would take it for an option of its own.
        if (run.Url.startsWith(u'-'))
            return refuse(QStringLiteral("リンク先 (URL) が \"-\" で始まっています: ") + run.Url);
        run.What = DesktopRun::OpenUrl;
        return run;
    }
    // Another type with an Exec line too: some desktops' openers run that.
    if (type != u"Application" && !g.contains(QStringLiteral("Exec")))
        return run;
    // Types other than Application without Exec have already returned OpenFile. The file name
    // serves as the ID, and thus as the Name fallback.
    run.App = ApplicationOf(g, filePath, QFileInfo(filePath).fileName());
    // A non-Application type with an Exec line is refused rather than passed on as a file to open.
    if (type != u"Application")
        return refuse(QStringLiteral("アプリケーション (Type=Application) ではありません: Type=") + type);
    if (const QString problem = ExecProblem(run.App); !problem.isEmpty())
        return refuse(problem);
    run.What = DesktopRun::StartApplication;
    return run;
}

DesktopRun ReadDesktopRun(const QString& filePath)
{
    return ParseDesktopRun(ReadSmallFile(filePath), filePath);
}

std::optional<DesktopApplication> ReadDesktopApplication(const QString& filePath, const QString& id)
{
    return ParseDesktopApplication(ReadSmallFile(filePath), filePath, id);
}

QList<DesktopApplication> ApplicationsForMimeTypes(const QStringList& mimeTypes, const XdgPaths& paths)
{
    const QStringList folders = ApplicationFolders(paths);
    // Every list and cache is parsed once, before the loop over types.
    QList<KeyFile> lists;
    for (const QString& path : MimeAppsLists(paths))
        if (QFileInfo(path).isFile())
            lists << ParseKeyFile(ReadSmallFile(path));
    QList<KeyFile> caches;
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/mimeinfo.cache");
        if (QFileInfo(path).isFile())
            caches << ParseKeyFile(ReadSmallFile(path));
    }
    for (const QString& type : mimeTypes) {
        QList<DesktopApplication> apps;
        QSet<QString> seen;
        // seen and removed start empty for each type.
        QSet<QString> removed;
        auto add = [&](const QString& id) {
            if (seen.contains(id) || removed.contains(id))
                return;
            seen.insert(id);
            // An ID is marked seen even when no desktop file is found for it, so it is not
            // searched again for this type.
            if (auto app = FindApplication(id, folders))
                apps << *app;
        };
        // Within a list, Default Applications are added before Added Associations.
        for (const KeyFile& list : lists) {
            for (const QString& id : SplitList(list.value(QStringLiteral("Default Applications")).value(type)))
                add(id);
            for (const QString& id : SplitList(list.value(QStringLiteral("Added Associations")).value(type)))
                add(id);
            // A removal is recorded after this list's own IDs are added, and add checks it only
            // for later IDs. So it hides an ID only from later lists and the caches.
            for (const QString& id : SplitList(list.value(QStringLiteral("Removed Associations")).value(type)))
                removed.insert(id);
        }
        for (const KeyFile& cache : caches)
            for (const QString& id : SplitList(cache.value(QStringLiteral("MIME Cache")).value(type)))
                add(id);
        // The first type with any application answers. A type with none falls through to the next
        // one, such as its ancestor.
        if (!apps.isEmpty())
            return apps;
    }
    return {};
}

QList<QStringList> ExpandDesktopExec(const DesktopApplication& app, const QStringList& files)
{
    QStringList tokens;
    QList<bool> quoted;
    if (!TokenizeExec(app.Exec, tokens, quoted))
        return {};
    bool single = false, list = false;
    for (const QString& t : tokens) {
        // single is set by %f or %u anywhere inside a token; list only by a token that is exactly
        // %F or %U.
        single = single || t.contains(QStringLiteral("%f")) || t.contains(QStringLiteral("%u"));
        list = list || t == u"%F" || t == u"%U";
    }
    // A single-file Exec line starts once per file.
    QList<QStringList> groups;
    // Exec "app %f" with files a and b gives two commands, app a and app b. With one file, or with
    // a %F token too, there is one command.
    if (single && !list && files.size() > 1)
        for (const QString& f : files)
            groups << QStringList{f};
    else
        groups << files;

    QList<QStringList> commands;
    for (const QStringList& group : groups) {
        QStringList args;
        for (qsizetype n = 0; n < tokens.size(); ++n) {
            const QString& t = tokens[n];
            // A bare %F or %U token becomes one argument per file, and no argument when there are
            // no files.
            if (t == u"%F" || t == u"%U") {
                args << group;
                continue;
            }
            // A bare %i becomes two arguments, or none when the icon is empty.
            if (t == u"%i") {
                if (!app.Icon.isEmpty())
                    args << QStringLiteral("--icon") << app.Icon;
                continue;
            }
            QString out;
            bool drop = false;
            for (qsizetype i = 0; i < t.size(); ++i) {
                // A lone "%" at the token's end is kept.
                if (t[i] != u'%' || i + 1 == t.size()) {
                    out += t[i];
                    continue;
                }
                const QChar code = t[++i];
                switch (code.unicode()) {
                case '%': out += u'%'; break;
                case 'f':
                case 'u':
                    // With several files in one group (because %F is present too), %f takes only
                    // the first. "%f" alone with no files vanishes, while "--file=%f" becomes
                    // "--file=".
                    if (group.isEmpty())
                        drop = t.size() == 2; // a bare %f with no file vanishes
                    else
                        out += group.first();
                    break;
                case 'c': out += app.Name; break;
                case 'k': out += app.FilePath; break;
                case 'F':
                case 'U':
                    // Inside a longer token, %F joins the files with spaces, so "--files=%F" stays
                    // one argument.
                    out += group.join(u' '); // inside a longer argument: one text
                    break;
                default:
                    break; // deprecated and unknown codes are removed
                }
            }
            // An argument left empty is dropped unless it was quoted. An unquoted %c with an empty
            // name disappears, while "" survives as an empty argument.
            if (!drop && (!out.isEmpty() || quoted[n]))
                args << out;
        }
        // A group that yields no arguments empties the whole result, the same as an Exec that does
        // not parse.
        if (args.isEmpty())
            return {};
        commands << args;
    }
    return commands;
}

} // namespace platform
