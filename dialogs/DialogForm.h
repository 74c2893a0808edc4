#pragma once
// Base of the modal dialogs: exec() returns the modal result of ModalResult.h,
// and Esc or the title bar's close button give mr::Cancel (2), never 0.
#include <QDialog>

class DialogForm : public QDialog {
    Q_OBJECT
public:
    explicit DialogForm(QWidget* parent = nullptr);

    // Ends the dialog with the given modal result.
    void SetModalResult(int result) { done(result); }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};
