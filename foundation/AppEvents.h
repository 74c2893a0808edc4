#pragma once
// The private window messages WM_APP+N become Qt events of type QEvent::User+N
// with the same N.
#include <QEvent>

namespace appevent {

constexpr QEvent::Type FromWmApp(int n) { return static_cast<QEvent::Type>(QEvent::User + n); }

inline constexpr QEvent::Type PostStart = FromWmApp(1);        // main window post-start step
inline constexpr QEvent::Type ListRefresh = FromWmApp(10);     // watch thread -> its list view
inline constexpr QEvent::Type ListItemsDone = FromWmApp(11);   // icon/metadata thread -> list view
inline constexpr QEvent::Type RefreshPanes = FromWmApp(20);    // wParam bit0 active, bit1 other; lParam bit0 force
inline constexpr QEvent::Type OpLogLines = FromWmApp(30);      // operation-log lines waiting
inline constexpr QEvent::Type ResultLogLines = FromWmApp(31);  // result-log lines waiting
inline constexpr QEvent::Type SearchResult = FromWmApp(40);    // open a search-result window

// A posted message with its two parameters.
class AppEvent : public QEvent {
public:
    AppEvent(QEvent::Type type, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(type), WParam(wParam), LParam(lParam) {}
    quintptr WParam;
    qintptr LParam;
};

} // namespace appevent
