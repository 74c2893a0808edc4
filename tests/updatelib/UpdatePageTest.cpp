// The update page reader, the info and result-log exports with their sized
// buffers, version comparison and the address functions.
#include "platform/Iconv.h"
#include "updatelib/HttpTransfer.h"
#include "updatelib/InfoPage.h"
#include "updatelib/UpdateInstance.h"
#include "updatelib/UpdateLib.h"
#include "updatelib/UrlText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <string>
#include <vector>

using namespace updatelib;

namespace {

std::u16string U(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

std::vector<std::pair<QString, QString>> Pairs(const InfoMap& map)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [k, v] : map)
        out.emplace_back(QString::fromUtf16(k.data(), k.size()), QString::fromUtf16(v.data(), v.size()));
    return out;
}

InfoMap Parse(const QString& text)
{
    InfoMap map;
    ParseInfoHtml(U(text), map);
    return map;
}

using PairList = std::vector<std::pair<QString, QString>>;

TEST(InfoPage, ReadsMetaLinesOfTheHeadOnly)
{
    struct Case {
        const char* what;
        const char* page;
        PairList expected;
    };
    const Case cases[] = {
        {"LF lines", "<html>\n<head>\n<meta name=\"version\" content=\"1.2\">\n</head>\n", {{"version", "1.2"}}},
        {"CRLF lines", "<html>\r\n<head>\r\n<meta name=\"version\" content=\"1.2\">\r\n</head>\r\n",
         {{"version", "1.2"}}},
        {"last line without LF counts", "<head>\n<meta name=\"a\" content=\"b\">", {{"a", "b"}}},
        {"meta before the head is ignored", "<meta name=\"a\" content=\"x\">\n<head>\n<meta name=\"b\" content=\"y\">\n",
         {{"b", "y"}}},
        {"head in capitals opens", "<HEAD>\n<META NAME=\"a\" CONTENT=\"x\">\n", {{"a", "x"}}},
        {"head with attributes does not open", "<head lang=\"ja\">\n<meta name=\"a\" content=\"x\">\n", {}},
        {"reading ends at the head close", "<head>\n<meta name=\"a\" content=\"1\">\n</head>\n<meta name=\"b\" content=\"2\">\n",
         {{"a", "1"}}},
        {"one line with open, meta and close", "<head><meta name=\"a\" content=\"1\"></head>\n<meta name=\"b\" content=\"2\">\n",
         {{"a", "1"}}},
        {"head close before any head ends the reading", "</head>\n<head>\n<meta name=\"a\" content=\"1\">\n", {}},
        {"a comment ending in > after the meta counts", "<head>\n<meta name=\"a\" content=\"1\"> <!-- x -->\n",
         {{"a", "1"}}},
        {"text after the last > does not", "<head>\n<meta name=\"a\" content=\"1\"> x\n", {}},
        {"spaces around =", "<head>\n<meta  name = \"a\"  content =  \"1\" />\n", {{"a", "1"}}},
        {"tab instead of space", "<head>\n<meta\tname=\"a\" content=\"1\">\n", {}},
        {"name must come first", "<head>\n<meta content=\"1\" name=\"a\">\n", {}},
        {"nothing between name and content", "<head>\n<meta name=\"a\" id=\"i\" content=\"1\">\n", {}},
        {"values kept as written", "<head>\n<meta name=\"comment\" content=\" a &amp; b \">\n",
         {{"comment", " a &amp; b "}}},
        {"two metas on a line: the last one", "<head>\n<meta name=\"a\" content=\"1\"><meta name=\"b\" content=\"2\">\n",
         {{"b", "2"}}},
        {"empty lines skipped", "\n\n<head>\n\n<meta name=\"a\" content=\"\">\n", {{"a", ""}}},
        {"empty page", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pairs(Parse(QString::fromUtf8(c.page))), c.expected);
    }
}

TEST(InfoPage, MapOrdersNamesByCodeUnitAndKeepsPageOrderOfEqualNames)
{
    const InfoMap map = Parse("<head>\n<meta name=\"download\" content=\"one\">\n<meta name=\"Zeta\" content=\"z\">\n"
                              "<meta name=\"appid\" content=\"x\">\n<meta name=\"download\" content=\"two\">\n");
    const PairList expected = {{"Zeta", "z"}, {"appid", "x"}, {"download", "one"}, {"download", "two"}};
    EXPECT_EQ(Pairs(map), expected);
}

TEST(InfoPage, LoadsShiftJisAndUtf8Pages)
{
    QTemporaryDir dir;
    const QString page = QString::fromUtf8("<head>\r\n<meta name=\"comment\" content=\"不具合を修正しました\">\r\n</head>\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Shift_JIS", platform::EncodeWith(page, "CP932")},
        {"UTF-8", page.toUtf8()},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + page.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("info.html");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const auto map = LoadInfoFile(path);
        ASSERT_TRUE(map);
        EXPECT_EQ(Pairs(*map), (PairList{{"comment", QString::fromUtf8("不具合を修正しました")}}));
    }
    EXPECT_EQ(LoadInfoFile(dir.filePath("missing.html")), nullptr);
}

TEST(InfoPage, LongHostileLinesStayFast)
{
    // A reader that backtracks would take far longer than this test allows.
    QString line = "<head>";
    for (int i = 0; i < 20000; ++i) line += "<meta name=\"a\" content=\"";
    line += ">";
    QString spaces = "<head><meta" + QString(200000, ' ') + "name=\"a\" content=\"b\"" + QString(200000, ' ') + ">";
    EXPECT_EQ(Parse(line).size(), 1u);
    EXPECT_EQ(Pairs(Parse(spaces)), (PairList{{"a", "b"}}));
}

// An instance with a page loaded as the program check leaves it.
struct LoadedInstance {
    LoadedInstance(const QString& page, const QString& base = "https://example.invalid/up/")
    {
        instance = updateCreateInstance(u"test", nullptr, 0);
        instance->infoMap = std::make_unique<InfoMap>(Parse(page));
        instance->baseUrl = base;
    }
    ~LoadedInstance() { updateReleaseInstance(instance); }
    UpdateInstance* instance;
};

TEST(InfoExports, ValuesByNameAndIndexWithResolution)
{
    LoadedInstance li("<head>\n<meta name=\"download\" content=\"a.zip\">\n"
                      "<meta name=\"download\" content=\"https://mirror.invalid/b.zip\">\n"
                      "<meta name=\"release\" content=\"notes.txt\">\n<meta name=\"Appid\" content=\"vesk2\">\n");
    UpdateInstance* in = li.instance;
    char16_t buf[64];
    EXPECT_EQ(update2GetInfoKeyCount(in, u"download"), 2);
    struct Case {
        const char16_t* name;
        int index;
        int resolve;
        int result;
        const char* value;
    };
    const Case cases[] = {
        {u"download", 0, 1, 1, "https://example.invalid/up/a.zip"},
        {u"download", 1, 1, 1, "https://mirror.invalid/b.zip"},
        {u"download", 2, 1, 0, ""},
        {u"download", -1, 1, 0, ""},
        {u"release", 0, 0, 1, "notes.txt"},
        {u"release", 0, 2, 1, "notes.txt"},
        {u"release", 0, 1, 1, "https://example.invalid/up/notes.txt"},
        {u"appid", 0, 0, 0, ""}, // the page's name is "Appid": names compare exactly
        {u"missing", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString() + " " + std::to_string(c.index));
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(update2GetInfoValue(in, c.name, c.index, buf, 64, c.resolve), c.result);
        if (c.result) {
            EXPECT_EQ(QString::fromUtf16(buf), QString(c.value));
        }
    }
    EXPECT_EQ(update2GetInfoCount(in), 4);
    char16_t name[16], value[64];
    ASSERT_EQ(update2GetInfoKeyValue(in, 0, name, 16, value, 64), 1);
    EXPECT_EQ(QString::fromUtf16(name), "Appid"); // capitals sort first
    ASSERT_EQ(update2GetInfoKeyValue(in, 3, name, 16, value, 64), 1);
    EXPECT_EQ(QString::fromUtf16(value), "notes.txt"); // never resolved
    EXPECT_EQ(update2GetInfoKeyValue(in, 4, name, 16, value, 64), 0);
    EXPECT_EQ(update2GetInfoKeyValue(in, -1, name, 16, value, 64), 0);
}

TEST(InfoExports, NoPageMeansNothing)
{
    UpdateInstance* in = updateCreateInstance(u"test", nullptr, 0);
    char16_t buf[8];
    EXPECT_EQ(update2GetInfoValue(in, u"version", 0, buf, 8, 0), 0);
    EXPECT_EQ(update2GetInfoCount(in), 0);
    EXPECT_EQ(update2GetInfoKeyCount(in, u"version"), 0);
    EXPECT_EQ(update2GetInfoKeyValue(in, 0, buf, 8, buf, 8), 0);
    updateReleaseInstance(in);
    updateReleaseInstance(nullptr);
}

TEST(SizedBuffers, TextsAreCutAndTerminatedAndNeverOverrun)
{
    LoadedInstance li("<head>\n<meta name=\"v\" content=\"0123456789\">\n");
    UpdateInstance* in = li.instance;
    in->resultLog = "abcdefg";
    struct Case {
        int size;
        const char* expected;
    };
    const Case cases[] = {{1, ""}, {5, "0123"}, {10, "012345678"}, {11, "0123456789"}, {20, "0123456789"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char16_t> buf(size_t(c.size) + 4, u'#');
        ASSERT_EQ(update2GetInfoValue(in, u"v", 0, buf.data(), c.size, 0), 1);
        EXPECT_EQ(QString::fromUtf16(buf.data()), QString(c.expected));
        for (int i = int(std::char_traits<char16_t>::length(buf.data())); i < c.size; ++i) EXPECT_EQ(buf[i], u'\0');
        for (int i = c.size; i < c.size + 4; ++i) EXPECT_EQ(buf[i], u'#');
    }
    char16_t small[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(updateGetResultLogSize(in), 7);
    EXPECT_EQ(updateGetResultLog(in, small, 5), 1);
    EXPECT_EQ(QString::fromUtf16(small), "abcd");
    EXPECT_EQ(small[5], u'#');
    char16_t whole[8];
    EXPECT_EQ(updateGetResultLog(in, whole, 8), 1);
    EXPECT_EQ(QString::fromUtf16(whole), "abcdefg");
    // Sizes below 1 and null buffers are refused, not written.
    EXPECT_EQ(updateGetResultLog(in, small, 0), 0);
    EXPECT_EQ(updateGetResultLog(in, nullptr, 8), 0);
    EXPECT_EQ(update2GetInfoValue(in, u"v", 0, small, 0, 0), 0);
    EXPECT_EQ(small[0], u'a');
    updateSetResultLogClear(in);
    EXPECT_EQ(updateGetResultLogSize(in), 0);
}

TEST(VersionAndUrl, CompareDottedVersionTable)
{
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"1.2.3", "1.2.3", 0}, {"1.0", "1", 1},   {"1", "1.0", -1},
        {"01", "1", 1},     {"1.", "1", 0},      {"", "", 0},           {"", "0", -1},     {"1.a", "1.B", 1},
        {"1..2", "1.0.2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        EXPECT_EQ(CompareDottedVersion(c.first, c.second), c.result);
    }
}

TEST(VersionAndUrl, DirectoryFileNameAndResolution)
{
    struct Case {
        const char* url;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
        {"a/b/c.cab", "a/b/", "c.cab"}, {"a/b/c.cab?x=1", "a/b/", "c.cab?x=1"}, {"a/b/", "a/b/", ""},
        {"c.cab", "", "c.cab"},         {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GetUrlDirectory(c.url), QString(c.dir));
        EXPECT_EQ(GetUrlFileName(c.url), QString(c.name));
    }
    const QString base = "https://h.invalid/up/";
    EXPECT_EQ(ResolveInfoUrl(base, "x.txt"), base + "x.txt");
    EXPECT_EQ(ResolveInfoUrl(base, "https://o.invalid/x"), "https://o.invalid/x");
    EXPECT_EQ(ResolveInfoUrl(base, "http://127.0.0.1/x"), "http://127.0.0.1/x");
    EXPECT_EQ(ResolveInfoUrl(base, "HTTPS://o.invalid/x"), base + "HTTPS://o.invalid/x");
    EXPECT_EQ(ResolveInfoUrl(base, ""), base);
}

TEST(Addresses, OnlyHttpsOrLoopbackHttpIsFetched)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.invalid/info.html", true},
        {"http://127.0.0.1:8080/info.html", true},
        {"http://127.0.0.2/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:80/x", true},
        {"http://192.0.2.1/x", false},
        {"http://updates.invalid/x", false},
        {"http://127.0.0.1.updates.invalid/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsAllowedUrl(c.url), c.allowed);
    }
}

TEST(Instance, ProxyModesFromTheArguments)
{
    struct Case {
        const char16_t* proxy;
        int bypass;
        bool created;
        ProxyMode mode;
        bool bypassLocal;
    };
    const Case cases[] = {
        {nullptr, 1, true, ProxyMode::Direct, false},
        {u"default", 0, true, ProxyMode::System, false},
        {u"DEFAULT", 0, true, ProxyMode::System, false},
        {u"proxy.invalid:8080", 1, true, ProxyMode::Named, true},
        {u"proxy.invalid:8080", 2, true, ProxyMode::Named, false},
        {u"", 0, false, ProxyMode::Direct, false},
    };
    for (const Case& c : cases) {
        UpdateInstance* in = updateCreateInstance(u"agent", c.proxy, c.bypass);
        EXPECT_EQ(in != nullptr, c.created);
        if (!in) continue;
        EXPECT_EQ(in->http.Settings().proxyMode, c.mode);
        EXPECT_EQ(in->http.Settings().bypassLocal, c.bypassLocal);
        EXPECT_EQ(in->http.Settings().userAgent, "agent");
        updateReleaseInstance(in);
    }
    EXPECT_TRUE(BypassesProxy("http://localhost:1/x"));
    EXPECT_TRUE(BypassesProxy("http://intranet/x"));
    EXPECT_TRUE(BypassesProxy("http://127.0.0.2/x"));
    EXPECT_FALSE(BypassesProxy("https://updates.invalid/x"));
}

TEST(SharedLibrary, ExportsEveryEntryPoint)
{
    void* lib = ::dlopen(UPDATE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name :
         {"updateCreateInstance", "updateReleaseInstance", "updateSetProgressRoutine", "updateGetResultLog",
          "updateSetResultLogClear", "updateGetResultLogSize", "updateCheckNewFile", "updateGetFile",
          "updateGetFile2", "update2GetInfoValue", "update2GetInfoCount", "update2GetInfoKeyValue",
          "update2GetInfoKeyCount", "update2CheckNewFile", "update2GetFile", "update2GetFile2"})
        EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    // Internals stay hidden.
    EXPECT_EQ(::dlsym(lib, "_ZN9updatelib13ParseInfoHtmlESt17basic_string_viewIDsSt11char_traitsIDsEERSt8multimapINSt7__cxx1112basic_stringIDsS2_SaIDsEEES9_St4lessIS9_ESaISt4pairIKS9_S9_EEE"),
              nullptr);
    auto create = reinterpret_cast<updateCreateInstance_t>(::dlsym(lib, "updateCreateInstance"));
    auto release = reinterpret_cast<updateReleaseInstance_t>(::dlsym(lib, "updateReleaseInstance"));
    auto size = reinterpret_cast<updateGetResultLogSize_t>(::dlsym(lib, "updateGetResultLogSize"));
    UpdateInstance* in = create(u"agent", u"default", 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(size(in), 0);
    release(in);
    ::dlclose(lib);
}

} // namespace
