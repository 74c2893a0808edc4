/*
 * Pairs a bottom-edge QTabBar with a QStackedWidget. frames_ holds one frame per tab in the bar's
 * order, and current_ mirrors the selected tab. Every selection change calls OnChange before
 * current_ and the visible frame move.
 */
#include "mainwindow/TabSet.h"

#include "mainwindow/UnitFrameFileList.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

TTabSet::TTabSet(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack_ = new QStackedWidget(this);
    bar_ = new QTabBar(this);
    bar_->setShape(QTabBar::RoundedSouth);
    bar_->setExpanding(false);
    bar_->setDrawBase(false);
    bar_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(stack_, 1);
    layout->addWidget(bar_);
    // Every way the bar changes its tab (click, wheel) goes through OnChange
    // first, while TabIndex() still gives the old tab.
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        // adding_ mutes this signal while tabs are added or removed. The first AddTab makes the
        // bar select tab 0, yet current_ stays -1 until SetTabIndex.
        if (adding_ || index < 0 || index == current_)
            return;
        if (OnChange)
            OnChange(index);
        current_ = index;
        if (TFrameFileList* f = Frame(index))
            stack_->setCurrentWidget(f);
    });
    connect(bar_, &QTabBar::tabBarClicked, this, [this](int) {
        // Deferred to the event loop, so OnClick runs only after the bar has finished handling the
        // press, including any tab switch the press causes.
        QTimer::singleShot(0, this, [this] {
            if (OnClick)
                OnClick();
        });
    });
}

int TTabSet::Count() const { return int(frames_.size()); }

TFrameFileList* TTabSet::Frame(int index) const
{
    return index >= 0 && index < Count() ? frames_[index] : nullptr;
}

int TTabSet::TabIndex() const { return current_; }

void TTabSet::SetTabIndex(int index)
{
    if (OnChange)
        OnChange(index);
    current_ = index;
    // current_ already equals index here, so the currentChanged this emits is ignored and OnChange
    // is not called a second time.
    bar_->setCurrentIndex(index);
    if (TFrameFileList* f = Frame(index))
        stack_->setCurrentWidget(f);
}

void TTabSet::AddTab(const QString& caption, TFrameFileList* frame)
{
    adding_ = true;
    frames_.push_back(frame);
    bar_->addTab(caption);
    adding_ = false;
}

void TTabSet::RemoveTab(int index)
{
    adding_ = true;
    frames_.erase(frames_.begin() + index);
    bar_->removeTab(index);
    adding_ = false;
    current_ = bar_->currentIndex();
    if (TFrameFileList* f = Frame(current_))
        stack_->setCurrentWidget(f);
}

void TTabSet::SetCaption(int index, const QString& caption) { bar_->setTabText(index, caption); }

QString TTabSet::Caption(int index) const { return bar_->tabText(index); }
