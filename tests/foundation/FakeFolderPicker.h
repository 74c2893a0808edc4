#pragma once
// A folder picker that answers what the test sets, installed for a scope.
#include "foundation/widgets/SelectDirDlg.h"

#include <QString>

class FakePicker : public IFolderPicker {
public:
    bool Answer = true;
    QString Chosen;
    FolderPickRequest Seen;
    int Calls = 0;
    bool PickFolder(const FolderPickRequest& request, QString& chosen) override
    {
        ++Calls;
        Seen = request;
        if (Answer)
            chosen = Chosen;
        return Answer;
    }
};

struct PickerScope {
    explicit PickerScope(IFolderPicker* p) { SetFolderPicker(p); }
    ~PickerScope() { SetFolderPicker(nullptr); }
};
