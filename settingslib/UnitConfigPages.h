#pragma once
// The pages of the settings dialog: each builder adds its page's controls
// and their bindings to the dialog, in the order the dialog loads them.
class TFormConfig;

void BuildGeneralSwitches(TFormConfig& form);
void BuildGlassPage(TFormConfig& form);
void BuildFileOperationPage(TFormConfig& form);
void BuildLogAndCounts(TFormConfig& form);
void BuildListPage(TFormConfig& form);
void BuildListColorPage(TFormConfig& form);
void BuildToolPage(TFormConfig& form);
void BuildPictureViewerPage(TFormConfig& form);
void BuildArchiverPage(TFormConfig& form);
void BuildGogo(TFormConfig& form);
void BuildExtRun(TFormConfig& form);
void BuildFtpPage(TFormConfig& form);
void BuildUserPage(TFormConfig& form);
void BuildSoftUpdatePage(TFormConfig& form);
