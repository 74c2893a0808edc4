#pragma once
// Inside the settings dialog's page files: the builders of the pages that
// live in other files, and the one layout rule they share. The dialog
// itself sees only BuildConfigPages (UnitConfig.h).
#include <QVBoxLayout>
#include <QWidget>

class TFormConfig;

void BuildFtpPage(TFormConfig& form);
void BuildUserPage(TFormConfig& form);

// The column layout of a page or group, made on first use.
inline QVBoxLayout* Column(QWidget* w)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(w->layout()))
        return layout;
    return new QVBoxLayout(w);
}
