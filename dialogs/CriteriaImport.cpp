/*
 * Holds the one shared set of import calls. It is created on first use and stays empty until
 * InstallCriteriaImports fills it.
 */
#include "dialogs/CriteriaImport.h"

CriteriaImports& CriteriaImporters()
{
    static CriteriaImports imports;
    return imports;
}
