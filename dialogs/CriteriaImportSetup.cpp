/*
 * Fills the shared import calls with lambdas. Each lambda builds a fresh dialog in import mode,
 * presets it from the stored defaults and runs it modally, returning nothing when the dialog is
 * not accepted and otherwise its criteria.
 */
#include "dialogs/CriteriaImportSetup.h"

#include "dialogs/CriteriaImport.h"
#include "dialogs/UnitFindDlg.h"
#include "dialogs/UnitPreOptionDlg.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"

void InstallCriteriaImports()
{
    CriteriaImporters().FromFindDlg = [](int findMode) -> std::optional<FindCriteria> {
        TFormFindDlg dlg;
        // Any mode other than FindDlgSelect is run as a search.
        if (findMode == FindDlgSelect) {
            dlg.SetupMode(FindDlgSelect, true);
            dlg.SetCriteria(DefaultSelectCriteria);
            dlg.SetSelectMode(DefaultSelectMode);
        } else {
            dlg.SetupMode(FindDlgSearch, true);
            dlg.SetCriteria(DefaultSearchCriteria);
        }
        // The find dialog imports only on OK, while the pre-option dialog below imports on any
        // result except Cancel.
        if (dlg.ShowModalFor() != mr::Ok)
            return std::nullopt;
        return dlg.GetCriteria();
    };
    CriteriaImporters().FromPreOptionDlg = []() -> std::optional<FindCriteria> {
        TFormPreOptionDlg dlg;
        dlg.SetMode(PreOptionCopy, true);
        dlg.SetPatternParam(DefaultPreOptionCriteria);
        if (dlg.Execute() == mr::Cancel)
            return std::nullopt;
        return dlg.GetPatternParam();
    };
}
