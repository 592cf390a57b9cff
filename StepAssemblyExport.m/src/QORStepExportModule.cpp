// The module's registration table (filled as components land).
extern "C" const char QORStepExportModuleName[] = "QORStepExport";
