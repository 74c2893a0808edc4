/*
 * Tests one filter's pattern pair on a sample name typed into the frame's own edit. The owning
 * dialog wires in the pattern and exclusion controls and the two check boxes. A click reads them
 * through GetControlText and hands them to Passes. Passes compiles both patterns with
 * CompileWideRegex, turning wildcards into a regex first, and needs a whole-string match of the
 * pattern and no whole-string match of the exclusion. The verdict, or the compile error, is shown
 * in a message box.
 */
#include "dialogs/UnitTestRegExp.h"

#include "controls/LabeledEdit.h"
#include "foundation/ExceptionText.h"
#include "foundation/FileNameRules.h"
#include "foundation/UserQuestions.h"
#include "foundation/WideRegex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrameTestRegExp::TFrameTestRegExp(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FrameTestRegExp"));
    GroupBoxText = new QGroupBox(QStringLiteral("パターンテスト(&E)"), this);
    GroupBoxText->setObjectName(QStringLiteral("GroupBoxText"));
    LabeledEditTest = new LabeledEdit(QStringLiteral("テスト文字列(&S)"), GroupBoxText);
    LabeledEditTest->setObjectName(QStringLiteral("LabeledEditTest"));
    LabeledEditTest->Edit->setObjectName(QStringLiteral("LabeledEditTestEdit"));
    LabeledEditTest->setText(QStringLiteral("FileName.txt"));
    ButtonTest = new QPushButton(QStringLiteral("テスト(&T)"), GroupBoxText);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    // Keeps the button from becoming the dialog's default when it takes focus, so Enter still goes
    // to the owning dialog's default button.
    ButtonTest->setAutoDefault(false);
    connect(ButtonTest, &QPushButton::clicked, this, &TFrameTestRegExp::ButtonTestClick);

    auto* inner = new QHBoxLayout(GroupBoxText);
    inner->addWidget(LabeledEditTest, 1);
    inner->addWidget(ButtonTest, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBoxText);
    setMinimumWidth(250);
}

void TFrameTestRegExp::EnableTest(bool enabled)
{
    GroupBoxText->setEnabled(enabled);
    LabeledEditTest->setEnabled(enabled);
    ButtonTest->setEnabled(enabled);
    setEnabled(enabled);
}

QString TFrameTestRegExp::GetControlText(const QWidget* control)
{
    // A null control fails both casts and gives an empty string, so a pattern control that was
    // never wired is tested as empty.
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return {};
}

bool TFrameTestRegExp::Passes(const QString& pattern, const QString& excPattern, bool regexp,
                              bool ignoreCase, const QString& sample)
{
    // Wildcards are converted only when the regular-expression box is off; a regular expression is
    // compiled exactly as typed.
    const boost::wregex re = CompileWideRegex(regexp ? pattern : WildcardToRegex(pattern), ignoreCase);
    // The exclusion is compiled even when empty: it then matches an empty sample only.
    const boost::wregex exc =
        CompileWideRegex(regexp ? excPattern : WildcardToRegex(excPattern), ignoreCase);
    const std::wstring text = ToWide(sample);
    // regex_match, not regex_search: the whole sample must match, so the regular expression txt
    // fails on FileName.txt while .*txt passes.
    if (!boost::regex_match(text, re))
        return false;
    // A sample that matches the pattern is still refused when the whole of it matches the
    // exclusion.
    return !boost::regex_match(text, exc);
}

void TFrameTestRegExp::ButtonTestClick()
{
    // The check boxes may be unwired (null); each one then counts as unchecked.
    const bool ignoreCase = CheckBoxIgnoreCase && CheckBoxIgnoreCase->isChecked();
    const bool regexp = CheckBoxRegexp && CheckBoxRegexp->isChecked();
    bool pass = false;
    try {
        pass = Passes(GetControlText(ControlPattern), GetControlText(ControlExcPattern), regexp,
                      ignoreCase, LabeledEditTest->text());
    } catch (const std::exception& e) {
        // A pattern that does not compile is the answer too; nothing may
        // leave the click handler.
        Questions().MessageBox(ExceptionText(e), QString(), MsgButtons::Ok,
                               MsgIcon::Error);
        // Returning here means a compile error shows only the error box and no verdict.
        return;
    }
    if (pass)
        Questions().MessageBox(QStringLiteral("[OK]Match!\r\nテスト文字列はこのパターンでヒットします"),
                               QString(), MsgButtons::Ok, MsgIcon::Information);
    else
        Questions().MessageBox(QStringLiteral("[NG]Unmatch\r\nテスト文字列はこのパターンでヒットしません"),
                               QString(), MsgButtons::Ok, MsgIcon::Error);
}
