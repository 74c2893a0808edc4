// A note a handler adds to a failure on its way: after the message's last
// line of text, and the failure keeps its type, so a catch further up still
// tells what the program declined from what the system refused.
#include "platform/Exception.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ExceptionNote, GoesAfterTheLastLineOfTextAndTheFailureKeepsItsType)
{
    struct Case {
        const char* Name;
        std::function<void()> Throw;
        QString Message;
        bool Declined;
    };
    const Case cases[] = {
        {"declined", [] { throw DeclinedError(QStringLiteral("転送中に変更されました")); },
         QStringLiteral("転送中に変更されました (メモ)"), true},
        {"system", [] { throw OsError(ENOENT, QStringLiteral("/x")); },
         OsError(ENOENT, QStringLiteral("/x")).Message() + QStringLiteral(" (メモ)"), false},
        // A server's reply: the note on its last line, before the empty one
        // that ends it.
        {"reply", [] { throw Exception(QStringList{QStringLiteral("550-No"), QStringLiteral("way"), QString()},
                                       QStringLiteral("\r\n")); },
         QStringLiteral("550-No\r\nway (メモ)\r\n"), false},
        {"text ending in a line end", [] { throw Exception(QStringLiteral("中止\r\n")); },
         QStringLiteral("中止 (メモ)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool declined = false;
        QString message;
        try {
            try {
                c.Throw();
            } catch (Exception& e) {
                e.AddNote(QStringLiteral(" (メモ)"));
                throw;
            }
        } catch (const DeclinedError& e) {
            declined = true;
            message = e.Message();
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(declined, c.Declined);
        EXPECT_EQ(message, c.Message);
    }
}

} // namespace
