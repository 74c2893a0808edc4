#pragma once
// Pictures read through picture plug-ins (".spi" shared objects, see
// platform/SpiApi.h). One process-wide list holds the loaded picture
// plug-ins ("00IN") in load order; the extensions they report are
// registered for the picture container (PictureFile.h), which then loads
// such files as TSpiBitmap. GUI thread only; nothing here is locked.
#include "foundation/AutoDll.h"
#include "platform/SpiApi.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// One loaded plug-in.
class TSpi : public TAutoDllEx {
public:
    // Loads folder (folder macros expanded) + "/" + fileName and asks for
    // information 0. Throws OsError when the file is no loadable library or
    // lacks GetPluginInfo.
    TSpi(const QString& fileName, const QString& folder);

    // The answer to information 0: "00IN" for a picture plug-in, "00AM"
    // for an archive plug-in.
    QByteArray ApiVersion;

    // Throws Exception "NoSurpoted Function" unless ApiVersion is "00IN"
    // or "00AM"; OsError when the export is missing.
    int IsSupported(const QString& fileName, const void* head);
    // Throws Exception "00IN Function" unless ApiVersion is "00IN"; OsError
    // when the export is missing.
    int GetPicture(const char* data, long length, unsigned flags, void** info, void** bits, SpiProgressProc progress,
                   std::intptr_t userData);
};

// mask: a folder and a file pattern ("/opt/spi/*.spi"; the pattern ignores
// case). Unloads what is loaded, loads every picture plug-in the mask finds
// in name order and registers their extensions. A file that is no picture
// plug-in is skipped without a report. A mask without a folder loads
// nothing: plug-ins come only from the folder given.
void LoadSpiPlugins(const QString& mask);
void UnloadSpiPlugins();
// The plug-in's GetPluginInfo; the buffer is always NUL-terminated within
// size afterwards.
int CallGetPluginInfo(TSpi* plugin, int no, char* buffer, int size);
int GetSpiPluginCount();
// Null when no list exists or index is outside it.
TSpi* GetSpiPlugin(int index);
// The list exists (after LoadSpiPlugins, until UnloadSpiPlugins).
bool SpiPluginsLoaded();

// The registered extensions (without dot, as the plug-ins wrote them) with
// the description each got.
struct SpiFileFormat {
    QString Extension;
    QString Description;
};
const QList<SpiFileFormat>& SpiFileFormats();
// ext without dot; ignores case.
bool IsSpiExtension(const QString& ext);

class TSpiBitmap {
public:
    enum ProgressStage { psStarting = 0, psRunning = 1, psEnding = 2 };
    // stage, percent, message: "展開中..." when starting.
    std::function<void(ProgressStage, int, const QString&)> OnProgress;

    QImage Image;          // empty until a plug-in decoded the file
    int BitCount = 0;      // of the plug-in's bitmap
    bool BitFields = false;

    // Hands the file to the first plug-in that serves its extension and
    // accepts it. Throws OsError when the file cannot be read, and Exception
    // "対応ＳＰＩがありません。SPI:%d" when the last plug-in tried failed with
    // that code. Returns normally, Image unchanged, when no plug-in accepted
    // the file or none is loaded.
    void LoadFromFile(const QString& fileName);

    // Builds Image from a plug-in's blocks (sizes checked, DibImage.h), with
    // the aspect correction of its resolutions. False when they do not form
    // a picture.
    bool SetDib(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize);
};

// The progress routine handed to GetPicture; data is the TSpiBitmap. Always
// answers 0.
extern "C" int SpiProgressCallback(int done, int total, std::intptr_t data);

// The percentage of done/total as reported: rounded, 0 when total is not
// positive, clamped to 0..255 (it travels as a byte).
int SpiProgressPercent(int done, int total);
