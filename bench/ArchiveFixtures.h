#pragma once
// What the archive benchmarks share: the folder their fixtures live in, tar
// files of given sizes written through libarchive, and bsdtar as the
// reference.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// $VESK2_BENCH_DIR (default: the temporary folder)/vesk2-bench-<name>-<pid>;
// not made here.
inline QString BenchFolder(const QString& name)
{
    const QByteArray where = qgetenv("VESK2_BENCH_DIR");
    const QString parent = where.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(where);
    return parent + QStringLiteral("/vesk2-bench-%1-%2").arg(name).arg(::getpid());
}

// A pax tar of regular files (mode 0644, one fixed time), each filled with
// 'b' to its size, and of hard links to them; gzip-compressed where asked.
// Closed when the writer goes.
class FilledTar {
public:
    enum Compression { Plain, Gzip };
    explicit FilledTar(const QString& path, Compression compression = Plain)
        : a_(archive_write_new()), chunk_(std::size_t(1) << 20, 'b')
    {
        archive_write_set_format_pax_restricted(a_);
        if (compression == Gzip)
            archive_write_add_filter_gzip(a_);
        archive_write_open_filename(a_, path.toLocal8Bit().constData());
    }
    ~FilledTar()
    {
        archive_write_close(a_);
        archive_write_free(a_);
    }
    FilledTar(const FilledTar&) = delete;
    FilledTar& operator=(const FilledTar&) = delete;

    void Add(const std::string& name, std::int64_t size)
    {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, size);
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_write_header(a_, e);
        for (std::int64_t done = 0; done < size;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, chunk_.size()));
            archive_write_data(a_, chunk_.data(), n);
            done += static_cast<std::int64_t>(n);
        }
        archive_entry_free(e);
    }

    // A hard link name to the entry target added before.
    void AddHardLink(const std::string& name, const std::string& target)
    {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, name.c_str());
        archive_entry_copy_hardlink(e, target.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, 0);
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_write_header(a_, e);
        archive_entry_free(e);
    }

private:
    archive* a_;
    std::vector<char> chunk_;
};

// bsdtar with args, its listing thrown away; true when it ended with 0.
inline bool RunBsdtar(const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("bsdtar"), args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
