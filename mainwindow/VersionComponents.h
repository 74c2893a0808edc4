#pragma once
// What the version window lists of the outside components, read here where
// the archiver bindings, the picture plug-ins and the encoder are known
// (softupdate/ does not reach archive/). Each part guards its own items: a
// library or plug-in that fails is left out and the rest follow.
#include "softupdate/UnitVersion.h"

#include <QString>
#include <QStringList>

#include <optional>

class TConfig1;

// For each library of the fixed list (UNLHA32, 7-ZIP32, UNZIP32, ZIP32J,
// CAB32, TAR32, UNARJ32J, UNRAR32, UNGCA32, YZ1) that the archiver priority
// names, whatever its letter case, and that loads from the folder set for
// it: its entry (TFormVersion::ArchiverEntry) with the path it was loaded
// from. A library whose version or sub-version cannot be asked is left out.
QStringList ArchiverVersionEntries(const TConfig1& config);
// The information texts (number 1) of the loaded picture plug-ins that give
// one, read as ANSI; none when no plug-in is loaded. A plug-in that throws
// ends the list there.
std::optional<QStringList> PicturePluginInfos();
// The encoder's version text, through the Gogo/Path folder; none when the
// library does not load or does not answer 0.
std::optional<QString> EncoderVersion(const TConfig1& config);
// The three above over config, for the version window.
void AddVersionComponents(VersionWindowContext& context, const TConfig1& config);
