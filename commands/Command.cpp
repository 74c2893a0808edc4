/*
 * Default operations of TCommand, together with the bookkeeping of the shared command state. Each
 * default throws Exception(msg::NotSupported), so a backend overrides only what it serves.
 * Constructing a command overwrites the owner window and notify message and raises the live count.
 * Destroying the last live command deletes every worker thread.
 */
#include "commands/Command.h"

#include "commands/OperationQueue.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"

namespace {

// Marked noreturn, so the defaults that return bool or QString can end in this call without a
// return statement.
[[noreturn]] void NotSupported()
{
    throw Exception(msg::NotSupported);
}

} // namespace

TCommand::TCommand(QObject* ownerWindow, QEvent::Type notifyMessage)
{
    CommandState& st = GetCommandState();
    st.OwnerWindow = ownerWindow;
    st.NotifyMessage = notifyMessage;
    // The count spans every live command of every backend, so destroying one command leaves the
    // workers running while another command is still alive.
    ++st.LiveCommandCount;
}

TCommand::~TCommand()
{
    CommandState& st = GetCommandState();
    if (--st.LiveCommandCount == 0)
        st.DeleteAllThreads(); // blocks until every running worker has stopped
}

QString TCommand::GetLocalCopy(bool, const QString&)
{
    // TCmdFile overrides this to return the path itself; any backend that does not override it
    // throws here.
    NotSupported();
}

bool TCommand::Copy(bool, const QStringList&, const QStringList&, const FindCriteria*, const CopyOptions*, int)
{
    NotSupported();
}

bool TCommand::Move(bool, const QStringList&, const QStringList&, const FindCriteria*, const MoveOptions*, int)
{
    NotSupported();
}

bool TCommand::Delete(bool, const QStringList&, const FindCriteria*, const DeleteOptions*, int)
{
    NotSupported();
}

bool TCommand::DeleteToRecycleBin(bool, const QStringList&, const FindCriteria*, const DeleteOptions*, int)
{
    NotSupported();
}

bool TCommand::MakeDir(const QString&, bool)
{
    NotSupported();
}

bool TCommand::MakeFile(const QString&)
{
    NotSupported();
}

bool TCommand::Modify(const QString&, kelnor::FileData*)
{
    NotSupported();
}

bool TCommand::ModifyAll(bool, const QStringList&)
{
    NotSupported();
}

bool TCommand::MakeShortCut(const QStringList&, const QStringList&, const QStringList&, platform::ExistingShortcut,
                            QStringList*)
{
    NotSupported();
}

bool TCommand::RenameVolumeLabel(const QString&)
{
    NotSupported();
}

bool TCommand::CalcDir(bool, const QStringList&)
{
    NotSupported();
}

bool TCommand::Search(bool, const QStringList&, const FindCriteria*)
{
    NotSupported();
}

bool TCommand::Hash(bool, const QStringList&)
{
    NotSupported();
}
