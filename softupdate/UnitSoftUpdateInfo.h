#pragma once
// "更新情報": what the update page offers, with buttons for the release note
// and the history fetched with it, and Yes / No. The caller sets the text
// and the two paths; a button shows only when its file exists.
#include "controls/DialogForm.h"

class QPlainTextEdit;
class QPushButton;

class TFormSoftUpdateInfo : public DialogForm {
    Q_OBJECT
public:
    explicit TFormSoftUpdateInfo(QWidget* owner = nullptr);

    QPlainTextEdit* MemoText;
    QPushButton* ButtonReleaseNote;
    QPushButton* ButtonHistory;
    QPushButton* ButtonYes;
    QPushButton* ButtonCancel;

    QString ReleaseNotePath;
    QString HistoryPath;

protected:
    void showEvent(QShowEvent* event) override;
};
