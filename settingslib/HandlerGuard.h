#pragma once
// The settings library's one boundary for errors inside its dialogs: a
// handler's failure is shown in an error box and the dialog stays open.
#include <QString>

#include <functional>

// Runs work; an exception is shown (Questions().MessageBox, error icon) and
// gives false. Never throws.
bool RunShowingErrors(const std::function<void()>& work, const QString& caption) noexcept;

// The text of the exception in flight, for the export's log line; call it
// only inside a catch block.
QString CurrentExceptionText() noexcept;
