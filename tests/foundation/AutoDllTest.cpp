/*
 * Checks how Windows library names become shared-object names and paths, and how the library
 * wrappers load a library, bind its exports to typed callables and report failures. TAutoDllEx
 * with its third argument true throws OsError for a missing library or export. TAutoDll, and
 * TAutoDllEx given false, give null handles and unbound procedures instead. The tests also cover
 * the folder join, keeping a library mapped after its wrapper is gone, and refusing a library file
 * that is cut short. They need the helper library beside the test program, and for the truncation
 * cases the other listed libraries too.
 */
#include "foundation/AutoDll.h"

#include "platform/DynamicLibrary.h"
#include "platform/Exception.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <dlfcn.h>

namespace {
// Built by the tests beside the test program as libvesk2testdll.so.
const QString kDll = QStringLiteral("Vesk2TestDll.DLL");
} // namespace

// The file part is lower-cased, given a lib prefix, and has its .dll ending (in any letter case)
// turned into .so. A folder part is kept as written, and a name not ending in .dll, such as the
// .spi plug-in, passes through unchanged.
TEST(LibraryName, DllNamesMapToLowerCaseSharedObjects)
{
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("UNLHA32.DLL")), QStringLiteral("libunlha32.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("7-Zip32.dll")), QStringLiteral("lib7-zip32.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("/opt/x/Hash.DLL")), QStringLiteral("/opt/x/libhash.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("ifjpeg.spi")), QStringLiteral("ifjpeg.spi"));
    // The program-folder path comes back when the mapped file exists there; otherwise only the
    // bare mapped name comes back.
    EXPECT_EQ(platform::ResolveLibraryPath(kDll), platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so"));
    EXPECT_EQ(platform::ResolveLibraryPath(QStringLiteral("NOSUCH.DLL")), QStringLiteral("libnosuch.so"));
}

TEST(AutoDll, BindsAndCallsExportsWithTheirTypes)
{
    // With the third argument true a failed load throws OsError, as the missing-library test
    // shows. Reaching the next line therefore already means the library loaded.
    TAutoDllEx dll(kDll, QString(), true);
    ASSERT_NE(dll.GetHandle(), nullptr);
    // The digit in the template name counts the arguments, and the first type is the return type.
    // The export is looked up by name when the object is built, which is why a missing module
    // throws in the constructor further down.
    TDllStdProcR<int> count(dll, "TestCount");
    TDllStdProc1R<void, int*> setFlag(dll, "TestSetFlag");
    TDllStdProc2R<unsigned, const char16_t*, unsigned> length(dll, "TestLength");
    TDllStdProc9R<std::int64_t, int, int, int, int, int, int, int, int, std::int64_t> sum9(dll, "TestSum9");
    EXPECT_EQ(count(), 42);
    int flag = 0;
    setFlag(&flag);
    EXPECT_EQ(flag, 7);
    // The helper's length export is given a six-character text and a limit of 4 and returns 4, so
    // the second argument caps the count.
    EXPECT_EQ(length(u"abcdef", 4u), 4u);
    EXPECT_EQ(sum9(1, 2, 3, 4, 5, 6, 7, 8, 900000000LL), 987654321LL);
}

TEST(AutoDll, FolderIsJoinedWithOneSeparator)
{
    const QString folder = platform::ProgramFolder();
    for (const QString& f : {folder, folder + QLatin1Char('/')}) {
        TAutoDll dll(kDll, f);
        EXPECT_EQ(dll.Path(), folder + QStringLiteral("/libvesk2testdll.so"));
        EXPECT_NE(dll.GetHandle(), nullptr);
    }
}

TEST(AutoDll, MissingLibraryOrExportGivesTheNamedError)
{
    // The message must end in CR LF and the library name. The size check proves some system text
    // comes before that ending.
    try {
        TAutoDllEx dll(QStringLiteral("NOSUCHLIB.DLL"), QString(), true);
        ADD_FAILURE() << "no throw";
    } catch (const OsError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nNOSUCHLIB.DLL"))) << e.what();
        EXPECT_GT(e.Message().size(), QStringLiteral("\r\nNOSUCHLIB.DLL").size());
    }

    // With false the constructor stays quiet and leaves a null handle, yet binding an export
    // through it still throws.
    TAutoDllEx quiet(QStringLiteral("NOSUCHLIB.DLL"), QString(), false);
    EXPECT_EQ(quiet.GetHandle(), nullptr);
    EXPECT_THROW((TDllStdProcR<int>(quiet, "TestCount")), OsError); // no module, so the look-up fails

    TAutoDllEx dll(kDll, QString(), true);
    try {
        dll.GetProc("NoSuchExport");
        ADD_FAILURE() << "no throw";
    } catch (const OsError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nNoSuchExport"))) << e.what();
    }

    // TAutoDll does not throw on a missing export. GetProc gives null, and a procedure built on it
    // stays unbound until it is called, when it throws.
    TAutoDll plain(kDll);
    EXPECT_EQ(plain.GetProc("NoSuchExport"), nullptr);
    TDllStdProcR<int> unbound(plain, "NoSuchExport");
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_THROW(unbound(), OsError);

    // A missing library under TAutoDll gives null for the handle and for any export, without
    // throwing.
    TAutoDll missing(QStringLiteral("NOSUCHLIB.DLL"));
    EXPECT_EQ(missing.GetHandle(), nullptr);
    EXPECT_EQ(missing.GetProc("TestCount"), nullptr);
}

TEST(AutoDll, KeepLoadedLibraryStaysMappedAfterTheObjectIsGone)
{
    const QByteArray path = (platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so")).toLocal8Bit();
    // RTLD_NOLOAD only finds a library already in the process and never loads it. The dlclose
    // drops the reference that finding took, so the check leaves the count as it was.
    auto isMapped = [&path] {
        void* h = ::dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    };
    // Plain first: once kept, the library can never leave this process.
    {
        TAutoDllEx dll(kDll, QString(), true);
        ASSERT_TRUE(isMapped());
    }
    EXPECT_FALSE(isMapped());
    {
        // The fourth argument true keeps the library loaded after the wrapper is destroyed. The
        // call through an export shows it was loaded and usable.
        TAutoDllEx dll(kDll, QString(), true, true);
        EXPECT_EQ(TDllStdProcR<int>(dll, "TestCount")(), 42);
    }
    EXPECT_TRUE(isMapped());
}

// A library whose copy was cut short (its headers whole, its segments not)
// would be mapped past its end and fault the process at the first touch: it
// is a library that does not load, with a reason. The encoder and an
// archiver library are loaded the same way.
TEST(AutoDll, LibraryCutShortDoesNotLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file; // in the program's folder
        qint64 size;      // the bytes left
    };
    // The cut is applied to three different libraries, so the refusal does not rest on one file's
    // layout.
    const Case cases[] = {
        {"libvesk2testdll.so", 1000},
        {"libgogo.so", 1000},
        {"libtar32.so", 1000},
        {"libvesk2testdll.so", 64}, // the file header alone: no table of segments
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.size);
        QFile whole(platform::ProgramFolder() + u'/' + QString::fromLatin1(c.file));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(dir.filePath(QStringLiteral("libcut.so")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The copy must hold exactly size bytes, or the case would test a different cut.
        ASSERT_EQ(cut.write(whole.read(c.size)), c.size);
        cut.close();
        // CUT.DLL maps to libcut.so in dir, so each case loads the freshly cut copy.
        TAutoDll dll(QStringLiteral("CUT.DLL"), dir.path());
        EXPECT_EQ(dll.GetHandle(), nullptr);
        // The load error must carry the cut-short message text, and the throwing form must raise
        // OsError for the same file.
        EXPECT_TRUE(dll.LoadError().contains(QStringLiteral("途中で切れています"))) << dll.LoadError().toStdString();
        EXPECT_THROW(TAutoDllEx(QStringLiteral("CUT.DLL"), dir.path(), true), OsError);
    }
    // A whole copy under the same name loads.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("libcut.so"))));
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    ASSERT_TRUE(QFile::copy(platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so"),
                            dir.filePath(QStringLiteral("libcut.so"))));
    TAutoDll dll(QStringLiteral("CUT.DLL"), dir.path());
    EXPECT_NE(dll.GetHandle(), nullptr) << dll.LoadError().toStdString();
}
