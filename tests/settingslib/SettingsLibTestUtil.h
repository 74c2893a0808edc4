#pragma once
// Shared by the settings library's tests: a fake for the questions the
// library asks (message boxes and the save dialog) and small file helpers.
#include "../dialogs/DialogTestUtil.h"
#include "../dialogs/FakeQuestions.h"
#include "foundation/ConfigKey.h"

#include <QFile>
#include <QTreeWidget>

#include <sys/stat.h>

class FakeSaveQuestions : public FakeQuestions {
public:
    bool AskSaveFile(FileQuestion& q) override
    {
        Offered = q;
        if (SaveAs.isEmpty())
            return false;
        q.FileName = SaveAs;
        q.FilterIndex = FilterIndex;
        return true;
    }
    bool AskOpenFile(FileQuestion& q) override { return AskSaveFile(q); }
    FileQuestion Offered;
    QString SaveAs; // empty: cancel
    int FilterIndex = 0;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline unsigned FileMode(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The list's rows as "caption|cell|cell..." texts, category rows bare.
inline QStringList RowTexts(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << item->text(c);
        while (cells.size() > 1 && cells.last().isEmpty())
            cells.removeLast();
        rows << cells.join(u'|');
    }
    return rows;
}

// Fails the test instead of blocking when code under test opens a modal
// dialog it must not open; records what it closed.
class NoModalGuard {
public:
    NoModalGuard()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Closed << modal->objectName();
                modal->done(0);
            }
        });
        timer_.start(10);
    }
    QStringList Closed;

private:
    QTimer timer_;
};
