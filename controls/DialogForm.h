#pragma once
// Base of the modal dialogs: exec() returns the modal result of ModalResult.h,
// and Esc or the title bar's close button give mr::Cancel (2), never 0.
#include <QDialog>

#include <functional>

class QHBoxLayout;
class QPushButton;

class DialogForm : public QDialog {
    Q_OBJECT
public:
    explicit DialogForm(QWidget* parent = nullptr);

    // Ends the dialog with the given modal result.
    void SetModalResult(int result) { done(result); }

public slots:
    void reject() override;

protected:
    // "&OK", the default button: runs onOk (when given), then ends the
    // dialog with mr::Ok.
    QPushButton* NewOkButton(QWidget* parent, std::function<void()> onOk = {}, const char* name = "ButtonOk");
    // "&Cancel": ends the dialog with mr::Cancel.
    QPushButton* NewCancelButton(QWidget* parent, const char* name = "ButtonCancel");
    // OK and Cancel at the right of a row, as at the foot of most dialogs.
    static QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel);
    // The dialog's body: content in a frameless scroll area, footer below it.
    void SetScrolledBody(QWidget* content, QWidget* footer);

    // A dialog without owner opens centred on the active window, on the screen.
    void showEvent(QShowEvent* event) override;
};
