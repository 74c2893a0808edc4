#pragma once
// Name filters: a FindCriteria compiled into matchers, and the rule by which
// an entry's own name (never its path) passes them. Files are tested with the
// file pair, folders with the folder pair.
//
// A search pattern "*" (not a regular expression) compiles to no matcher and
// lets everything through; an empty search pattern is compiled and passes no
// non-empty name; an empty exclusion compiles to no matcher. Wildcards go
// through WildcardToRegex. Null criteria stand for DefaultOperationCriteria.
// The compile functions throw boost::regex_error for a pattern the regular
// expression library rejects.
#include "foundation/OperationOptions.h"

#include <QString>
#include <boost/regex.hpp>
#include <memory>

using NameMatcher = boost::wregex;

std::unique_ptr<NameMatcher> CompileFileSearch(const FindCriteria* criteria);
std::unique_ptr<NameMatcher> CompileFileExclude(const FindCriteria* criteria);
std::unique_ptr<NameMatcher> CompileDirSearch(const FindCriteria* criteria);
std::unique_ptr<NameMatcher> CompileDirExclude(const FindCriteria* criteria);

// (no search matcher, or the whole name matches it) and (no exclusion
// matcher, or the whole name does not match it).
bool NamePasses(const QString& name, const NameMatcher* search, const NameMatcher* exclude);

// The four matchers of one criteria record, as a walker holds them.
class NameFilter {
public:
    // Throws boost::regex_error (see above).
    explicit NameFilter(const FindCriteria* criteria);
    explicit NameFilter(const FindCriteria& criteria) : NameFilter(&criteria) {}

    bool FilePasses(const QString& name) const;
    bool DirPasses(const QString& name) const;
    // At least one matcher is set: some names may be left out.
    bool Filtered() const { return fileSearch_ || fileExclude_ || dirSearch_ || dirExclude_; }

private:
    std::unique_ptr<NameMatcher> fileSearch_, fileExclude_, dirSearch_, dirExclude_;
};
