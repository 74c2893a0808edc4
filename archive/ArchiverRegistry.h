#pragma once
// The archiver registry: one row per archiver library, holding everything the
// program knows about it: its DLL name, how its exports look (binding
// traits), its command lines (operation traits) and how the pack dialog's
// choices become its pack and self-extracting switches. The factories
// (ArchiverFactory.h) and the pack dialog read only these rows, so a further
// library is one more row here and, if it packs, a page of the dialog.
#include "archive/ArchiverDlls.h"
#include "archive/ArchiverOpe.h"

#include <QString>

#include <memory>
#include <span>

// What a pack page's controls say, in the fields the page has (the others
// keep their defaults). Indexes are the items of the page's lists.
struct PackChoice {
    int Type = 0;          // the format or kind: 7z (1) or zip (0); tar (0) or tgz (1); yz1's three kinds
    int Level = 0;         // the level or method list
    bool Encrypt = false;
    int EncryptMethod = 0; // zip encryption of 7-ZIP32
    bool Sfx = false;
    int SfxType = 0;       // UNLHA32's self-extractor list
    int SfxLocale = 0;     // UNLHA32: as made, Japanese, English
    bool SfxForce = false; // UNLHA32: store every file in the DOS/Windows self-extractor
    QString SfxModule;     // 7-ZIP32's module, ZIP32J's extra data
};

// The switches a choice gives, and the extension the archive's name takes.
struct PackSwitches {
    QString Pack;
    QString Sfx;
    QString Extension;
};

struct ArchiverEntry {
    const char16_t* dllName;
    // Null for a library with a binding class of its own.
    const ArchiverBindingTraits* binding;
    std::unique_ptr<TArchiver> (*makeBinding)(const ArchiverEntry& entry, const QString& folder);
    const ArchiverOpeTraits* operations;
    // Null for a library that does not create archives.
    PackSwitches (*packSwitches)(const PackChoice& choice);

    QString Name() const { return QString::fromUtf16(dllName); }
};

// Every row, in the order in which they are compared.
std::span<const ArchiverEntry> ArchiverRegistry();
// The row of that DLL name (compared exactly, case counts), or null.
const ArchiverEntry* FindArchiverEntry(const QString& dllName);
