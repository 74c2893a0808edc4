#pragma once
// Lets the find and pre-option dialogs import from each other; called once at
// start-up, before either dialog is shown.
void InstallCriteriaImports();
