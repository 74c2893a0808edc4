#include "foundation/AutoDll.h"

#include "platform/DynamicLibrary.h"
#include "platform/Exception.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>

namespace {
// Built by the tests beside the test program as libvesk2testdll.so.
const QString kDll = QStringLiteral("Vesk2TestDll.DLL");
} // namespace

TEST(LibraryName, DllNamesMapToLowerCaseSharedObjects)
{
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("UNLHA32.DLL")), QStringLiteral("libunlha32.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("7-Zip32.dll")), QStringLiteral("lib7-zip32.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("/opt/x/Hash.DLL")), QStringLiteral("/opt/x/libhash.so"));
    EXPECT_EQ(platform::MapLibraryName(QStringLiteral("ifjpeg.spi")), QStringLiteral("ifjpeg.spi"));
    EXPECT_EQ(platform::ResolveLibraryPath(kDll), platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so"));
    EXPECT_EQ(platform::ResolveLibraryPath(QStringLiteral("NOSUCH.DLL")), QStringLiteral("libnosuch.so"));
}

TEST(AutoDll, BindsAndCallsExportsWithTheirTypes)
{
    TAutoDllEx dll(kDll, QString(), true);
    ASSERT_NE(dll.GetHandle(), nullptr);
    TDllStdProcR<int> count(dll, "TestCount");
    TDllStdProc1R<void, int*> setFlag(dll, "TestSetFlag");
    TDllStdProc2R<unsigned, const char16_t*, unsigned> length(dll, "TestLength");
    TDllStdProc9R<std::int64_t, int, int, int, int, int, int, int, int, std::int64_t> sum9(dll, "TestSum9");
    EXPECT_EQ(count(), 42);
    int flag = 0;
    setFlag(&flag);
    EXPECT_EQ(flag, 7);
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
    try {
        TAutoDllEx dll(QStringLiteral("NOSUCHLIB.DLL"), QString(), true);
        ADD_FAILURE() << "no throw";
    } catch (const OsError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nNOSUCHLIB.DLL"))) << e.what();
        EXPECT_GT(e.Message().size(), QStringLiteral("\r\nNOSUCHLIB.DLL").size());
    }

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

    TAutoDll plain(kDll);
    EXPECT_EQ(plain.GetProc("NoSuchExport"), nullptr);
    TDllStdProcR<int> unbound(plain, "NoSuchExport");
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_THROW(unbound(), OsError);

    TAutoDll missing(QStringLiteral("NOSUCHLIB.DLL"));
    EXPECT_EQ(missing.GetHandle(), nullptr);
    EXPECT_EQ(missing.GetProc("TestCount"), nullptr);
}

TEST(AutoDll, KeepLoadedLibraryStaysMappedAfterTheObjectIsGone)
{
    const QByteArray path = (platform::ProgramFolder() + QStringLiteral("/libvesk2testdll.so")).toLocal8Bit();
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
        TAutoDllEx dll(kDll, QString(), true, true);
        EXPECT_EQ(TDllStdProcR<int>(dll, "TestCount")(), 42);
    }
    EXPECT_TRUE(isMapped());
}
