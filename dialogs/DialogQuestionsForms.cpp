// The modify, bulk-modify and hash questions: fill the dialog, show it, and
// hand back what the user chose. Converting the texts is the caller's job.
#include "dialogs/DialogQuestions.h"

#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/TimeStampGroup.h"
#include "dialogs/UnitHash.h"
#include "dialogs/UnitModify.h"
#include "dialogs/UnitModifyAll.h"
#include "foundation/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Reads the six date-time edits as raw text in the order year, month, day, hour, minute, second.
// It works for any form whose GroupBoxDateTime has these edits, as TFormModify and TFormModifyAll
// do.
template <class Form>
std::array<QString, 6> DateTextsOf(const Form& form)
{
    return {form.GroupBoxDateTime->LabeledEditYear->text(), form.GroupBoxDateTime->LabeledEditMonth->text(), form.GroupBoxDateTime->LabeledEditDay->text(),
            form.GroupBoxDateTime->LabeledEditHour->text(), form.GroupBoxDateTime->LabeledEditMin->text(), form.GroupBoxDateTime->LabeledEditSec->text()};
}

} // namespace

int DialogQuestions::AskModify(ModifyQuestion& q)
{
    TFormModify form(nullptr);
    // The year is zero-padded to four digits and the other five fields to two, so a year of 7
    // shows as "0007" and a month of 3 as "03".
    form.GroupBoxDateTime->LabeledEditYear->setText(QStringLiteral("%1").arg(q.DateTime[0], 4, 10, QLatin1Char('0')));
    LabeledEdit* const twoDigits[] = {form.GroupBoxDateTime->LabeledEditMonth, form.GroupBoxDateTime->LabeledEditDay, form.GroupBoxDateTime->LabeledEditHour,
                                      form.GroupBoxDateTime->LabeledEditMin, form.GroupBoxDateTime->LabeledEditSec};
    // DateTime[1] to DateTime[5] fill the edits in twoDigits order: month, day, hour, minute,
    // second.
    for (int i = 0; i < 5; ++i)
        twoDigits[i]->setText(QStringLiteral("%1").arg(q.DateTime[i + 1], 2, 10, QLatin1Char('0')));
    // Bit masks: 0x20 archive, 0x02 hidden, 0x01 read-only, 0x04 system. The same four masks
    // rebuild Attributes after Ok, so any other bit set in q.Attributes is not returned.
    form.GroupBoxAttrib->CheckBoxArchive->setChecked(q.Attributes & 0x20);
    form.GroupBoxAttrib->CheckBoxHidden->setChecked(q.Attributes & 0x02);
    form.GroupBoxAttrib->CheckBoxReadOnly->setChecked(q.Attributes & 0x01);
    form.GroupBoxAttrib->CheckBoxSystem->setChecked(q.Attributes & 0x04);
    form.LabeledEditName->setText(q.Name);
    // setText leaves the edit marked as modified, so the flag is cleared here. That way isModified
    // after exec reports only typing by the user.
    form.LabeledEditName->Edit->setModified(false);
    const int result = form.exec();
    // On any result other than Ok, q is returned exactly as the caller passed it.
    if (result != mr::Ok)
        return result;
    q.DateChanged = form.IsDateChanged();
    q.DateTexts = DateTextsOf(form);
    q.AttribChanged = form.IsAttribChanged();
    q.Attributes = (form.GroupBoxAttrib->CheckBoxArchive->isChecked() ? 0x20u : 0u) | (form.GroupBoxAttrib->CheckBoxHidden->isChecked() ? 0x02u : 0u)
                   | (form.GroupBoxAttrib->CheckBoxReadOnly->isChecked() ? 0x01u : 0u)
                   | (form.GroupBoxAttrib->CheckBoxSystem->isChecked() ? 0x04u : 0u);
    q.NameChanged = form.LabeledEditName->Edit->isModified();
    q.Name = form.LabeledEditName->text();
    return result;
}

int DialogQuestions::AskModifyAll(ModifyAllQuestion& q)
{
    TFormModifyAll form(nullptr);
    const int result = form.exec();
    if (result != mr::Ok)
        return result;
    q.DateChanged = form.IsDateChanged();
    q.DateTexts = DateTextsOf(form);
    q.AttribChanged = form.IsAttribChanged();
    // When the attributes are unchanged, both masks are written as 0 rather than left at their
    // earlier values.
    q.AttribSet = q.AttribChanged ? form.GetAttribSet() : 0;
    q.AttribClear = q.AttribChanged ? form.GetAttribClear() : 0;
    q.ChgFName = form.ChgFNameCheckBox->isChecked();
    // q.Rule is written only when renaming is ticked; otherwise it keeps whatever the caller
    // stored.
    if (q.ChgFName)
        q.Rule = form.GetChgFNameRule();
    q.SubDir = form.CheckBoxSubDir->isChecked();
    q.ExecFile = form.CheckBoxExecFile->isChecked();
    q.ExecDir = form.CheckBoxExecDir->isChecked();
    return result;
}

int DialogQuestions::AskHash(HashQuestion& q)
{
    TFormHash form(nullptr);
    form.ComboBoxHashType->addItems(q.HashTypes);
    // An ItemIndex at or past the end of the list selects nothing (-1).
    form.ComboBoxHashType->setCurrentIndex(q.ItemIndex < q.HashTypes.size() ? q.ItemIndex : -1);
    const int result = form.exec();
    if (result != mr::Ok)
        return result;
    q.HashType = form.GetHashType();
    // VerifyValues is cleared first, so an unticked verify box returns an empty list. When the box
    // is ticked, the memo is split on line feeds with empty lines kept, so "a\n\nb" gives three
    // values.
    q.VerifyValues.clear();
    if (form.CheckBoxVerify->isChecked())
        q.VerifyValues = form.MemoVerify->toPlainText().split(QLatin1Char('\n'));
    return result;
}
