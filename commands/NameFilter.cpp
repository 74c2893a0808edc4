/*
 * Compiles the search and exclusion patterns of a FindCriteria into wide regular expressions and
 * tests an entry's name against them; a null matcher stands for a pattern that needs no test.
 */
#include "commands/NameFilter.h"

#include "foundation/FileNameRules.h"
#include "foundation/WideRegex.h"

namespace {

const FindCriteria& Or(const FindCriteria* criteria)
{
    // Null criteria stand for DefaultOperationCriteria, so callers may pass no criteria.
    return criteria ? *criteria : DefaultOperationCriteria;
}

std::unique_ptr<NameMatcher> Compile(const QString& pattern, bool regexp, bool ignoreCase)
{
    // A wildcard is turned into a regular expression first, so both kinds of pattern end up as one
    // matcher type.
    return std::make_unique<NameMatcher>(CompileWideRegex(regexp ? pattern : WildcardToRegex(pattern), ignoreCase));
}

std::unique_ptr<NameMatcher> CompileSearch(const QString& pattern, bool regexp, bool ignoreCase)
{
    // Only the exact "*" wildcard means "everything"; "" is compiled.
    if (!regexp && pattern == QLatin1String("*"))
        return nullptr;
    return Compile(pattern, regexp, ignoreCase);
}

std::unique_ptr<NameMatcher> CompileExclude(const QString& pattern, bool regexp, bool ignoreCase)
{
    // An empty exclusion would match only the empty name, so it gets no matcher and excludes
    // nothing.
    if (pattern.isEmpty())
        return nullptr;
    return Compile(pattern, regexp, ignoreCase);
}

} // namespace

std::unique_ptr<NameMatcher> CompileFileSearch(const FindCriteria* criteria)
{
    const FindCriteria& c = Or(criteria);
    return CompileSearch(c.FilePattern, c.FileRegexp, c.FileIgnoreCase);
}

std::unique_ptr<NameMatcher> CompileFileExclude(const FindCriteria* criteria)
{
    const FindCriteria& c = Or(criteria);
    return CompileExclude(c.ExcFilePattern, c.FileRegexp, c.FileIgnoreCase);
}

std::unique_ptr<NameMatcher> CompileDirSearch(const FindCriteria* criteria)
{
    const FindCriteria& c = Or(criteria);
    return CompileSearch(c.DirPattern, c.DirRegexp, c.DirIgnoreCase);
}

std::unique_ptr<NameMatcher> CompileDirExclude(const FindCriteria* criteria)
{
    const FindCriteria& c = Or(criteria);
    return CompileExclude(c.ExcDirPattern, c.DirRegexp, c.DirIgnoreCase);
}

bool NamePasses(const QString& name, const NameMatcher* search, const NameMatcher* exclude)
{
    // With neither matcher set, the name passes without being converted to a wide string.
    if (!search && !exclude)
        return true;
    const std::wstring wide = ToWide(name);
    // regex_match needs the whole name to match, so "*.txt" matches "a.txt" but not "a.txt.bak".
    if (search && !boost::regex_match(wide, *search))
        return false;
    // A name the search accepts still fails when the exclusion matches the whole name.
    return !(exclude && boost::regex_match(wide, *exclude));
}

NameFilter::NameFilter(const FindCriteria* criteria)
    : fileSearch_(CompileFileSearch(criteria)),
      fileExclude_(CompileFileExclude(criteria)),
      dirSearch_(CompileDirSearch(criteria)),
      dirExclude_(CompileDirExclude(criteria))
{
}

bool NameFilter::FilePasses(const QString& name) const
{
    return NamePasses(name, fileSearch_.get(), fileExclude_.get());
}

bool NameFilter::DirPasses(const QString& name) const
{
    return NamePasses(name, dirSearch_.get(), dirExclude_.get());
}
