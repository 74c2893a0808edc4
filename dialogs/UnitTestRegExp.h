#pragma once
// Tries one pattern pair of a filter dialog (pattern, excluded pattern, their
// regular-expression and ignore-case boxes) on a sample name and says in a
// message box whether that name would pass the filter: it must match the
// pattern as a whole and not match the exclusion as a whole.
#include <QWidget>

class LabeledEdit;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TFrameTestRegExp : public QWidget {
    Q_OBJECT
public:
    explicit TFrameTestRegExp(QWidget* owner = nullptr);

    // Enables or disables the whole frame.
    void EnableTest(bool enabled);

    // The text of a combo box or an edit; empty for anything else or null.
    static QString GetControlText(const QWidget* control);

    // Whether sample passes. Wildcard patterns go through WildcardToRegex.
    // Throws boost::regex_error for a pattern or exclusion that does not
    // compile.
    static bool Passes(const QString& pattern, const QString& excPattern, bool regexp, bool ignoreCase,
                       const QString& sample);

    QGroupBox* GroupBoxText;
    LabeledEdit* LabeledEditTest;
    QPushButton* ButtonTest;

    // Set by the owning dialog; not owned.
    QCheckBox* CheckBoxRegexp = nullptr;
    QCheckBox* CheckBoxIgnoreCase = nullptr;
    QWidget* ControlPattern = nullptr;
    QWidget* ControlExcPattern = nullptr;

public slots:
    void ButtonTestClick();
};
