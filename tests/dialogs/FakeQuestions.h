#pragma once
// Answers the dialogs' message boxes in place of a person and remembers them.
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QStringList>

struct AskedBox {
    QString Text;
    MsgButtons Buttons;
    MsgIcon Icon;
};

class FakeQuestions : public UserQuestions {
public:
    FakeQuestions() : Previous(SetQuestions(this)) {}
    ~FakeQuestions() override { SetQuestions(Previous); }

    int MessageBox(const QString& text, const QString&, MsgButtons buttons, MsgIcon icon) override
    {
        Asked.push_back({text, buttons, icon});
        return Answer;
    }

    QList<AskedBox> Asked;
    int Answer = mr::Ok;

private:
    UserQuestions* Previous;
};
