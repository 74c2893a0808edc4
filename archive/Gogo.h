#pragma once
// TGogo: the MP3 encoder library ("GOGO.DLL", libgogo.so here), bound by
// name for one short task at a time on the GUI thread (a presence test, one
// encoding run, a version query). Loading never throws: callers test
// GetHandle(). Each wrapper looks its export up on every call; a missing
// export throws OsError naming it.
#include "foundation/AutoDll.h"

#include <QString>
#include <cstdint>

class TGogo : public TAutoDllEx {
public:
    // folder: the setting Gogo/Path (folder macros allowed). When the library
    // is not there (or the folder is empty), the program's folder and then
    // the library path are tried.
    explicit TGogo(const QString& folder);

    int InitializeWork();
    // value2 carries an address for the file modes, hence pointer-sized.
    int SetConfigure(std::uint32_t mode, std::uint32_t value, std::uintptr_t value2);
    int DetectConfigure();
    int GetConfigure(std::uint32_t mode, std::uint32_t* value);
    int ProcessFrame();
};

// The text of an encoder result code; codes outside the table (negative ones
// read as unsigned) are "不明エラー".
QString GogoErrorText(int code);

// The encoder's version text through MPGE_getVersion, into a buffer of the
// size the library promises and terminated whatever it writes; result gets
// the call's own result (0: success). Throws OsError when the export is
// missing.
QString GogoVersionText(TGogo& gogo, std::uint32_t* version = nullptr, int* result = nullptr);
