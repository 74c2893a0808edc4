#pragma once
// The find dialog and the pre-option dialog each offer to take a filter from
// the other's history. They reach each other only through these calls, which
// the program sets once (dialogs/CriteriaImportSetup.h), so neither dialog's
// unit depends on the other's.
#include "foundation/OperationOptions.h"

#include <functional>
#include <optional>

// TFormFindDlg's modes: choosing the entries of a pane, or a search.
inline constexpr int FindDlgSelect = 0;
inline constexpr int FindDlgSearch = 1;

struct CriteriaImports {
    // The find dialog in import mode (FindDlgSelect or FindDlgSearch): the
    // filter chosen with OK, or nothing.
    std::function<std::optional<FindCriteria>(int findMode)> FromFindDlg;
    // The pre-option dialog in import mode: the filter chosen, or nothing.
    std::function<std::optional<FindCriteria>()> FromPreOptionDlg;
};

// Unset calls import nothing.
CriteriaImports& CriteriaImporters();
