#pragma once
// One side's tab row with the frames it shows (a tab's object is its frame).
#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;
class TFrameFileList;

class TTabSet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSet(QWidget* parent);
    int Count() const;
    TFrameFileList* Frame(int index) const;
    int TabIndex() const;
    void SetTabIndex(int index);
    void AddTab(const QString& caption, TFrameFileList* frame);
    void RemoveTab(int index);
    void SetCaption(int index, const QString& caption);
    QString Caption(int index) const;
    QTabBar* Bar() const { return bar_; }
    QStackedWidget* Stack() const { return stack_; }
    // Called with the new index before the frames are switched.
    std::function<void(int)> OnChange;
    std::function<void()> OnClick;

private:
    QTabBar* bar_;
    QStackedWidget* stack_;
    std::vector<TFrameFileList*> frames_;
    int current_ = -1;
    bool adding_ = false;
};
