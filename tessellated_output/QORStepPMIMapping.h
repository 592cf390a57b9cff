#pragma once
// The PMI identifier mapping and the graphic PMI lookups. Before a representation's annotations
// are written, the representation document loads the host's identifier mapping tables (the
// modeller identifiers of the annotated geometry) into the STEP tools from the tessellated and
// semantic annotation representations and the multi-CAD engine; after the graphic PMI export it
// reads back, for each annotation written, its DRAUGHTING_CALLOUT and its node handle, so that
// the semantic PMI can be linked to its presentation. The lookups answer what the last entry of
// QORStepGraphicPMI.h wrote, until ResetAnnotationExportData.
#include "QORIDXHostEngines.h"
#include "QORIExchangeRepresentationKinds.h"

class DXSdaiModel;
class DXSdaiAppInstance;

// 1 when the STEP tools took the table (QORStepTools::InitMapping), 0 otherwise. The tessellated
// one serves the protocols of graphic PMI and forgets what the last entry wrote first; the other
// two serve AP242 only.
QOR_EXPORT int InitMappingFromTessellatedAnnotationRepresentation(
    QORIExchangeTessellatedAnnotationRepresentation_var representation);
QOR_EXPORT int InitMappingFromSemanticAnnotationRepresentation(QORIExchangeSemanticAnnotationRepresentation_var representation);
QOR_EXPORT int InitMappingFromPMIEngine(QORIDXMultiCADEngineSemanticPMI_var engine);
// The main draughting model of the last entry (null when none) and its number of annotations.
QOR_EXPORT unsigned GetAnnotationDraughtingModel(DXSdaiAppInstance*& draughtingModel);
// The DRAUGHTING_CALLOUT holding annotation `index` (0-based; null outside AP242) and its node
// handle. Outside the annotations written both stay as the caller set them.
QOR_EXPORT void FindAnnotationCallout(DXSdaiModel*& model, unsigned index, DXSdaiAppInstance*& callout, void*& node);
// The "default saved view" draughting model of the last entry, null when none was made.
QOR_EXPORT DXSdaiAppInstance* GetDefaultSavedViewModel();
