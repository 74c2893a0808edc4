#pragma once
// A table of a listing source's path rules: each row what a rule gave and
// what it should give. Rows are evaluated in order, so a row may read what
// an earlier one filled in.
#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>

struct PathRuleCase {
    const char* what;
    QString got;
    const char* want;
};

inline void ExpectPathRules(std::initializer_list<PathRuleCase> cases)
{
    for (const PathRuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
    }
}
