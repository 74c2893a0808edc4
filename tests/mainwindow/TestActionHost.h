#pragma once
// The action half of a test's pane host: actions made on first use and owned
// here, handlers run as the window runs them (what one throws is kept in
// Shown instead of being shown), and plain answers for the rest. A test adds
// the panes and backends it needs.
#include "mainwindow/PaneHost.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"

#include <QDir>
#include <QWidget>

#include <map>

class TestActionHost : public IPaneHost {
public:
    ~TestActionHost() override
    {
        for (auto& [name, action] : actions_)
            delete action;
    }
    TVeskAction* Action(const char* name) const override
    {
        auto& a = actions_[name];
        if (!a)
            a = new TVeskAction(QString::fromLatin1(name), QStringLiteral("Test"), QString::fromLatin1(name), nullptr);
        return a;
    }
    void Handle(const char* name, std::function<void(TVeskAction*)> handler) override
    {
        TVeskAction* a = Action(name);
        QObject::connect(a, &QAction::triggered, a, [this, a, handler] {
            try {
                handler(a);
            } catch (const Exception& e) {
                Shown << e.Message();
                a->MarkFailed();
            }
        });
    }
    QWidget* Window() override { return &window; }
    QStringList PathHistory() const override { return {}; }
    void ClearPathHistory() override {}
    std::unique_ptr<platform::OpenFolder> HoldProgramTempFolder() const override
    {
        QDir().mkpath(Temp);
        return std::make_unique<platform::OpenFolder>(Temp, true);
    }
    void UpdateStateFile() override {}
    bool StartOutsideProgram(const QString&, const QStringList&, const QString&) override { return false; }

    QWidget window;
    QString Temp;
    QStringList Shown;

private:
    mutable std::map<QByteArray, TVeskAction*> actions_;
};
