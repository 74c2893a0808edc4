#pragma once
// A history of named settings held by an editable combo box, shared by the
// dialogs that keep one (find and select, detailed options, bulk rename).
// Item i shows the pattern of entry i; item 0 is the newest. An entry is
// identified by its exact (name, pattern) pair. Recording replaces the
// matching entry, puts the new one first and drops the oldest above the
// limit. Typing into the box, or an import that shows another pattern,
// leaves no item selected, as the history buttons expect; an entry is
// chosen only from the list, never by typing its pattern. NamedHistoryFlow
// adds the dialog's steps around it.
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <vector>

template <class Entry>
class NamedHistoryCombo {
public:
    using Field = std::function<QString(const Entry&)>;
    using SetField = std::function<void(Entry&, const QString&)>;

    // combo is not owned. name and pattern read an entry's identity;
    // setPattern writes the pattern back when the entries are taken out.
    NamedHistoryCombo(QComboBox* combo, Field name, Field pattern, SetField setPattern)
        : Box(combo), NameOf(std::move(name)), PatternOf(std::move(pattern)), SetPatternOf(std::move(setPattern))
    {
        Box->setInsertPolicy(QComboBox::NoInsert);
        if (QLineEdit* edit = Box->lineEdit()) {
            Box->setCompleter(nullptr);
            // Typed text is no choice: left, or ended with Enter, the box
            // would choose the item it matches, and that entry's settings
            // would replace what the user sees on the way to OK.
            QObject::disconnect(edit, &QLineEdit::editingFinished, Box, nullptr);
            QObject::connect(edit, &QLineEdit::textEdited, Box, [this](const QString&) {
                if (Box->currentIndex() < 0)
                    return;
                // Typed text is no history item any more; keep the text.
                QLineEdit* e = Box->lineEdit();
                const int cursor = e->cursorPosition();
                ChooseNoneKeepingText();
                e->setCursorPosition(cursor);
            });
        }
    }

    QComboBox* Combo() const { return Box; }
    void SetLimit(int limit) { Max = limit; }
    int Count() const { return static_cast<int>(Items.size()); }

    // Appends stored entries in their order; the list is not emptied first.
    void Load(const std::vector<Entry>& entries)
    {
        // Adding to an empty box would select its first item and replace
        // the text the caller preset; keep both as they were.
        const int index = Box->currentIndex();
        const QString text = Box->currentText();
        const bool blocked = Box->blockSignals(true);
        for (const Entry& e : entries) {
            Items.push_back(e);
            Box->addItem(PatternOf(e));
        }
        Box->setCurrentIndex(index);
        if (Box->isEditable())
            Box->setEditText(text);
        Box->blockSignals(blocked);
    }

    int SelectedIndex() const
    {
        const int i = Box->currentIndex();
        return i >= 0 && i < Count() ? i : -1;
    }
    const Entry* Selected() const
    {
        const int i = SelectedIndex();
        return i < 0 ? nullptr : &Items[static_cast<size_t>(i)];
    }
    // Selects an item without running the box's activation handlers; -1
    // selects none (and empties the box's text).
    void Select(int index)
    {
        const bool blocked = Box->blockSignals(true);
        Box->setCurrentIndex(index >= 0 && index < Count() ? index : -1);
        if (index < 0 && Box->isEditable())
            Box->setEditText(QString());
        Box->blockSignals(blocked);
    }

    // After the pattern was set from elsewhere (an import): the chosen entry
    // stays chosen only while the box shows its pattern; else none is, and
    // the text stays. So the history buttons act only on the entry shown.
    void ChooseNoneUnlessShown()
    {
        const int i = SelectedIndex();
        if (i >= 0 && Box->currentText() != Box->itemText(i))
            ChooseNoneKeepingText();
    }

    // As a dialog opens: selects the newest entry when the settings ask for
    // the last history to be taken up. True when it did.
    bool SelectNewestIfAsked()
    {
        const TConfig1* config = Config1();
        if (!config || !config->GetSelectLastHistory() || Count() == 0)
            return false;
        Select(0);
        return true;
    }

    int IndexOf(const QString& name, const QString& pattern) const
    {
        for (int i = 0; i < Count(); ++i) {
            const Entry& e = Items[static_cast<size_t>(i)];
            if (NameOf(e) == name && PatternOf(e) == pattern)
                return i;
        }
        return -1;
    }

    // The OK step: replaces the first entry with the same name and pattern,
    // inserts the new one first, drops the last one above the limit and
    // selects item 0.
    void Record(const Entry& entry)
    {
        const int same = IndexOf(NameOf(entry), PatternOf(entry));
        if (same >= 0)
            RemoveAt(same);
        Items.insert(Items.begin(), entry);
        const bool blocked = Box->blockSignals(true);
        Box->insertItem(0, PatternOf(entry));
        Box->blockSignals(blocked);
        if (Count() > Max)
            RemoveAt(Count() - 1);
        Select(0);
    }

    // Deletes the selected entry (none selected: nothing) and leaves no
    // item selected.
    void DeleteSelected()
    {
        const int i = SelectedIndex();
        if (i >= 0)
            RemoveAt(i);
        Select(-1);
    }

    void Clear()
    {
        Items.clear();
        const bool blocked = Box->blockSignals(true);
        Box->clear();
        Box->setEditText(QString());
        Box->blockSignals(blocked);
    }

    // The history buttons' step: asks question and, on OK, deletes the
    // selected entry (all: every entry), leaving none selected. False when
    // the user cancelled.
    bool DeleteAsked(const QString& question, bool all)
    {
        if (!Confirm(question))
            return false;
        if (all) {
            Clear();
            Select(-1);
        } else {
            DeleteSelected();
        }
        return true;
    }

    // Asks with the information icon, OK and Cancel; true on OK.
    static bool Confirm(const QString& question)
    {
        return Questions().MessageBox(question, QString(), MsgButtons::OkCancel, MsgIcon::Information) == mr::Ok;
    }

    // Every entry in list order, each with its item's text as pattern.
    std::vector<Entry> Entries() const
    {
        std::vector<Entry> out = Items;
        for (int i = 0; i < Count(); ++i)
            SetPatternOf(out[static_cast<size_t>(i)], Box->itemText(i));
        return out;
    }

protected:
    void ChooseNoneKeepingText()
    {
        const QString text = Box->currentText();
        const bool blocked = Box->blockSignals(true);
        Box->setCurrentIndex(-1);
        if (Box->isEditable())
            Box->setEditText(text);
        Box->blockSignals(blocked);
    }

    void RemoveAt(int index)
    {
        Items.erase(Items.begin() + index);
        const bool blocked = Box->blockSignals(true);
        Box->removeItem(index);
        Box->blockSignals(blocked);
    }

    QComboBox* Box;
    Field NameOf;
    Field PatternOf;
    SetField SetPatternOf;
    std::vector<Entry> Items;
    int Max = 0;
};

// The steps around a named history that the dialogs with a setting name and
// a pattern box share: the newest entry taken up as the dialog opens, a
// chosen entry shown, the dialog recorded on OK, entries deleted on the
// history buttons; the history is stored after every change.
template <class Entry>
class NamedHistoryFlow : public NamedHistoryCombo<Entry> {
public:
    using Base = NamedHistoryCombo<Entry>;
    struct Steps {
        std::function<void(const Entry&)> Show;               // fills the dialog from an entry
        std::function<Entry()> Take;                          // the dialog as an entry
        std::function<void()> Shown;                          // after every choice, shown or not
        std::function<void(const std::vector<Entry>&)> Store; // keeps the history (or not)
    };

    // combo and nameEdit are not owned.
    NamedHistoryFlow(QComboBox* combo, QLineEdit* nameEdit, typename Base::Field name, typename Base::Field pattern,
                     typename Base::SetField setPattern, Steps steps)
        : Base(combo, std::move(name), std::move(pattern), std::move(setPattern)), NameEdit(nameEdit),
          Do(std::move(steps))
    {
    }

    // As the dialog opens: the stored entries, the newest shown when the
    // settings ask for it.
    void Open(int limit, const std::vector<Entry>& stored)
    {
        this->SetLimit(limit);
        this->Load(stored);
        if (this->SelectNewestIfAsked())
            ShowSelected();
    }

    // The chosen entry into the dialog (none chosen: the dialog stays).
    void ShowSelected()
    {
        if (const Entry* e = this->Selected()) {
            const Entry entry = *e;
            NameEdit->setText(this->NameOf(entry));
            Do.Show(entry);
        }
        Do.Shown();
    }

    // The OK step: records the dialog unless both name and pattern are
    // empty. True when it recorded.
    bool RecordDialog()
    {
        if (NameEdit->text().isEmpty() && this->Combo()->currentText().isEmpty())
            return false;
        this->Record(Do.Take());
        ShowSelected();
        Do.Store(this->Entries());
        return true;
    }

    // The history buttons: asks question, deletes the chosen entry (all:
    // every entry) and empties the name.
    void DeleteAsking(const QString& question, bool all)
    {
        if (!this->DeleteAsked(question, all))
            return;
        NameEdit->clear();
        ShowSelected();
        this->Combo()->setFocus();
        Do.Store(this->Entries());
    }

private:
    QLineEdit* NameEdit;
    Steps Do;
};
