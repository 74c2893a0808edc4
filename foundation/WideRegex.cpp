#include "foundation/WideRegex.h"

#include <locale>

namespace {

const std::locale& UnicodeLocale()
{
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return locale;
}

} // namespace

std::wstring ToWide(const QString& text)
{
    return text.toStdWString();
}

QString FromWide(const boost::wsmatch::value_type& group)
{
    return group.matched ? QString::fromStdWString(group.str()) : QString();
}

boost::wregex CompileWideRegex(const QString& pattern, bool ignoreCase)
{
    boost::wregex re;
    re.imbue(UnicodeLocale());
    re.assign(ToWide(pattern), ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
    return re;
}
