/*
 * Answers the archive questions with modal dialogs over the active window, and each method copies
 * the dialog's answers into its question. Password and pack return mr::Ok or mr::Cancel, while the
 * MP3 question returns the encoding dialog's own result.
 */
#include "archive/forms/ArchiveQuestions.h"

#include "archive/forms/UnitGogoProg.h"
#include "archive/forms/UnitPack.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

int ArchiveQuestions::AskPassword(PasswordQuestion& q)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("FormPassword"));
    dialog.setWindowTitle(QStringLiteral("パスワード"));
    dialog.setLabelText((q.NewArchive ? QStringLiteral("作成する書庫のパスワード: ") : QStringLiteral("書庫のパスワード: ")) +
                        q.Archive);
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted)
        return mr::Cancel;
    q.Password = dialog.textValue();
    return mr::Ok;
}

int ArchiveQuestions::AskPack(PackQuestion& q)
{
    TFormPack form(QApplication::activeWindow());
    form.SetFileName(q.FileName);
    const int result = form.exec();
    // These are read back even when the dialog was cancelled; only the returned result says
    // whether they count.
    q.FileName = form.GetFileName();
    q.DllName = form.DllName;
    q.PackOption = form.PackOption;
    q.SfxOption = form.SfxOption;
    return result == mr::Ok ? mr::Ok : mr::Cancel;
}

int ArchiveQuestions::AskEncodeMp3(EncodeMp3Question& q)
{
    // Without a configuration, the encoder is looked for with an empty folder setting.
    TFormGogoProg form(QApplication::activeWindow(), *q.Log, Config1() ? Config1()->GetGogoPath() : QString());
    ApplyGogoOptions(form, q.Options);
    form.InputFiles = q.InputFiles;
    form.OutputFiles = q.OutputFiles;
    return form.exec();
}
