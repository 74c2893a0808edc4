/*
 * Gives each settings-store test its own temporary folder, which QTemporaryDir removes when the
 * fixture is destroyed. Path places names in that folder. The write and read helpers go through
 * the platform binary-file and text-file functions.
 */
#pragma once
// Temporary settings files for the settings-store tests.
#include "platform/TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class SettingsFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("vesk2.ini")) const { return dir_.filePath(name); }

    void WriteRaw(const QString& path, const QByteArray& bytes) const
    {
        platform::WriteBinaryFile(path, bytes);
    }
    // UTF-8 text without byte-order mark.
    void WriteFile(const QString& path, const QString& text) const { WriteRaw(path, text.toUtf8()); }
    QByteArray ReadRaw(const QString& path) const { return platform::ReadBinaryFile(path); }
    // Keeps only the text part of what ReadTextFile returns.
    QString ReadText(const QString& path) const { return platform::ReadTextFile(path).text; }
    bool Exists(const QString& path) const { return QFile::exists(path); }

    QTemporaryDir dir_;
};
