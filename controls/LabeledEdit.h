#pragma once
// An edit with its caption label above it.
#include <QWidget>

class QLabel;
class QLineEdit;

class LabeledEdit : public QWidget {
    Q_OBJECT
public:
    LabeledEdit(const QString& label, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    QLabel* EditLabel;
    QLineEdit* Edit;
};
