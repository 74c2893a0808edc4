/*
 * Error boundaries for the settings dialogs: one runs work and shows any exception in a message
 * box, the other turns the exception in flight into text.
 */
#include "settingslib/HandlerGuard.h"

#include "foundation/ExceptionText.h"
#include "foundation/UserQuestions.h"

#include <exception>

bool RunShowingErrors(const std::function<void()>& work, const QString& caption) noexcept
{
    try {
        work();
        return true;
    } catch (...) {
        // The message box may throw too; swallowing that keeps the noexcept promise.
        try {
            Questions().MessageBox(CurrentExceptionText(), caption, MsgButtons::Ok, MsgIcon::Error);
        } catch (...) {
        }
        return false;
    }
}

QString CurrentExceptionText() noexcept
{
    try {
        // Rethrowing the current exception lets the catch clauses pick out its type.
        throw;
    } catch (const std::exception& e) {
        return ExceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
