/*
 * Runs a one-command test console over an existing TFtpEx. Send logs the masked command, clears
 * the field and passes the text to QuoteEx or SiteEx as the combo box chooses, under a try-lock on
 * the connection's session mutex. Reply lines, the numeric code and any error go to the operation
 * log, and an error also to a message box, each masked for PASS and ACCT. SecretCommandOf finds
 * those verbs; MaskFtpCommand and MaskFtpReply build on it.
 */
#include "ftp/forms/UnitTestFtpCmd.h"

#include "controls/LabeledEdit.h"
#include "controls/ObjectName.h"
#include "foundation/AppLogs.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

namespace {

void Info(const QString& text)
{
    // Writes nothing when there is no operation log.
    if (TLog* log = OperationLog()) log->Info(text);
}

} // namespace

namespace {

// A PASS or ACCT command: its verb as typed and its argument, the secret.
struct SecretCommand {
    QString Verb; // empty: any other command, or one without an argument
    QString Secret;
};

SecretCommand SecretCommandOf(const QString& command)
{
    const QString trimmed = command.trimmed();
    for (const char* verb : {"PASS", "ACCT"}) {
        const QLatin1String v(verb);
        // The verb must be followed by whitespace, so "PASSWORD x" and a bare "PASS" give no
        // secret. Example: " pass  abc " trims to "pass  abc", giving Verb "pass" and Secret
        // "abc".
        if (trimmed.startsWith(v, Qt::CaseInsensitive) && trimmed.size() > v.size() && trimmed[v.size()].isSpace())
            return {trimmed.left(v.size()), trimmed.mid(v.size()).trimmed()};
    }
    return {};
}

} // namespace

QStringList MaskFtpReply(const QString& command, const QStringList& lines)
{
    const SecretCommand c = SecretCommandOf(command);
    // Other commands skip masking, and their lines come back unchanged.
    if (c.Verb.isEmpty()) return lines;
    return MaskSecrets(lines, {c.Secret}, SecretEcho::Command);
}

QString MaskFtpCommand(const QString& command)
{
    const SecretCommand c = SecretCommandOf(command);
    // The verb keeps the case as typed: "pass abc" is logged as "pass ****".
    return c.Verb.isEmpty() ? command : c.Verb + QStringLiteral(" ****");
}

TFormTestFtpCmd::TFormTestFtpCmd(QWidget* owner, TFtpEx* connection) : DialogForm(owner), Connection(connection)
{
    setObjectName(QStringLiteral("FormTestFtpCmd"));
    setWindowTitle(QStringLiteral("FTPコマンドテスト"));
    LabeledEditCommand = Named(new LabeledEdit(QStringLiteral("コマンドを入力してください"), this), "LabeledEditCommand");
    LabeledEditCommand->Edit->setMinimumWidth(320);
    ComboBoxMode = Named(new QComboBox(this), "ComboBoxMode");
    ComboBoxMode->addItems({QStringLiteral("Quote"), QStringLiteral("Site")});
    ComboBoxMode->setCurrentIndex(0);
    ButtonSend = Named(new QPushButton(QStringLiteral("送信(&S)"), this), "ButtonSend");
    // Enter in the command field presses Send; Close is not auto-default, so it never takes that
    // role.
    ButtonSend->setDefault(true);
    ButtonSend->setAutoDefault(true);
    ButtonClose = Named(new QPushButton(QStringLiteral("&Close"), this), "ButtonClose");
    ButtonClose->setAutoDefault(false);
    connect(ButtonSend, &QPushButton::clicked, this, &TFormTestFtpCmd::ButtonSendClick);
    // Close only ends the dialog with Cancel.
    connect(ButtonClose, &QPushButton::clicked, this, [this] { SetModalResult(mr::Cancel); });

    auto* row = new QHBoxLayout;
    row->addWidget(ComboBoxMode);
    row->addStretch(1);
    row->addWidget(ButtonSend);
    row->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabeledEditCommand);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormTestFtpCmd::ButtonSendClick()
{
    const QString command = LabeledEditCommand->text();
    Info(QStringLiteral("> ") + MaskFtpCommand(command));
    // The field is cleared before sending, so it is empty even when the send fails.
    LabeledEditCommand->setText(QString());
    // A reply holds the bytes the server got, one character a byte: the
    // secret is masked as typed and as it went out.
    QString wire;
    try {
        wire = QString::fromLatin1(Connection->NameEncode(command));
    } catch (const std::exception&) {
        // Not sendable: nothing goes out, nothing comes back.
    }
    // Masks twice, first against the command as typed, then against its encoded form. When
    // NameEncode threw, wire holds no verb and the second pass leaves the lines as they are.
    const auto mask = [&](const QStringList& lines) { return MaskFtpReply(wire, MaskFtpReply(command, lines)); };
    try {
        // try_to_lock never waits: while another holder has the session, the send is refused with
        // an Exception, caught below, instead of blocking the dialog.
        std::unique_lock<std::mutex> session(Connection->SessionMutex(), std::try_to_lock);
        if (!session.owns_lock())
            throw Exception(QStringLiteral("共有セッションを使用中の処理があるため送信できません"));
        if (ComboBoxMode->currentIndex() == 0) Connection->QuoteEx(command);
        else Connection->SiteEx(command);
        // One log line for each line of the reply.
        if (TLog* log = OperationLog()) log->InfoLines(mask(TFtpEx::ShownLines(Connection->LastCmdResult)));
        // The reply code is logged on its own line, after the reply lines.
        Info(QString::number(Connection->LastCmdResult.NumericCode));
    } catch (const std::exception& e) {
        // A refusal through SITE carries the reply in its message.
        if (TLog* log = OperationLog()) log->WriteLines(LogError, mask(ExceptionLines(e)));
        // The exception text is masked as a one-line list and joined back into one string for the
        // box.
        Questions().MessageBox(mask({ExceptionText(e)}).join(QString()), windowTitle(), MsgButtons::Ok,
                               MsgIcon::Error);
    }
}
