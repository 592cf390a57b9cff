#pragma once
// The export context of one representation: the SDAI model its entities go to and the
// representation context of its items. The colour functions read both.
#include "QORHResult.h"

class DXSdaiModel;
class DXSdaiAppInstance;

class QOR_EXPORT QORSTEPExportInterface {
 public:
  explicit QORSTEPExportInterface(DXSdaiModel* model = nullptr, DXSdaiAppInstance* context = nullptr)
      : model_(model), context_(context) {}
  virtual ~QORSTEPExportInterface();

  // Either may be null; neither has an effect or fails.
  DXSdaiModel* GetSdaiModel() const;
  DXSdaiAppInstance* GetSdaiContext() const;

 private:
  DXSdaiModel* model_;
  DXSdaiAppInstance* context_;
};
