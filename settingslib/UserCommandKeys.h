#pragma once
// User commands are renumbered on every save of the settings dialog (row r
// becomes "ActionUser" + r), while their shortcuts live in the key file
// under the action name. This moves each binding to the new name.
#include <QString>
#include <QStringList>

class TConfigKey;

inline constexpr char16_t kUserActionPrefix[] = u"ActionUser";

// oldActionNames[r] is the action name row r had when the dialog opened
// (empty for a new command). Afterwards "ActionUser" + r holds that old
// name's binding, and no other "ActionUser<n>" key is left. In memory;
// the caller saves. Returns whether the key file changed.
bool CarryUserCommandShortCuts(TConfigKey& keys, const QStringList& oldActionNames);
