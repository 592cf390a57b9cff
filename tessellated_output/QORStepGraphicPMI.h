#pragma once
// The graphic PMI writer: the tessellated annotations of one representation as presentation
// entities of the representation's SDAI model. One DRAUGHTING_MODEL holds the annotations (their
// occurrences, and in AP242 their DRAUGHTING_CALLOUTs) and the annotation planes; each capture
// of the host becomes a saved view, a DRAUGHTING_MODEL of its own with its camera; PMI
// validation properties describe the representation, each annotation and each saved view; the
// export report gets a line per annotation.
//
// The host's representation is a tree of 8-byte node handles: annotation sets at the root,
// annotations (and annotation planes and captures) in a set, geometric components and sub-groups
// in an annotation. The writer is a set of free functions over file-level state
// (QORStepGraphicPMIState.h) that lives from the entry to ResetAnnotationExportData; the
// lookups of QORStepPMIMapping.h read it in between.
//
// Protocols served: AP203 edition 2, AP214 edition 3, AP242 (every edition), decided by what
// the current export asks for. In AP242 with
// tessellated PMI (the environment variable "QORDXDisableNuxStepTess" unset when the library was
// loaded) annotation geometry is written as tessellated curve and surface sets in the
// coordinates of the annotation plane, placed by a repositioned tessellated set; otherwise as
// Part 42 curves in model coordinates inside a GEOMETRIC_CURVE_SET.
#include "QORIExchangeProperties.h"
#include "QORIExchangeRepresentationKinds.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;
namespace QORGraphicPMI {
struct GeometrySet;
}

// The entry, once per representation: 0 when the protocol is not served or the representation
// is null; 1 once the representation was asked for its annotation sets. A member of a set that
// the host raises its error for is left out whole (it is written only once the host answered
// every query about it), and the exchange error sink names it, its place and the error.
QOR_EXPORT int ExportTessellatedAnnotationRepresentation(QORIExchangeTessellatedAnnotationRepresentation_var representation,
                                                         DXSdaiAppInstance*& context, DXSdaiModel*& model,
                                                         DXSdaiAppInstance*& productDefinitionShape,
                                                         QORIExchangeValidationProperties_var validationProperties);
// Forgets what the last entry wrote: the annotation tables and count, the draughting model, the
// default-view list and the shape-representation map. The default saved view model stays for
// the representation document, which asks for it right after the entry; the next entry
// forgets it.
QOR_EXPORT void ResetAnnotationExportData();

// One member of an annotation set: an annotation, or an annotation plane or capture (handed to
// the views). 1 when it was handled to its end, 0 when it stopped early.
QOR_EXPORT int WriteAnnotationPresentation(QORIExchangeTessellatedAnnotationRepresentation_var representation,
                                           void* node, DXSdaiAppInstance* context, DXSdaiModel* model,
                                           DXSdaiAppInstance*& productDefinitionShape,
                                           QORIExchangeValidationProperties_var validationProperties);
// The AP242 name of a host type and subtype; -1 (and "general note") for a pair the table lacks.
QOR_EXPORT int GetAnnotationTypeName(const QORUnicodeString& type, const QORUnicodeString& subtype,
                                     QORUnicodeString& name);

// One geometric component of the current annotation into its set, which is made with the
// component's first piece (as the override set of a component whose style differs): 0 when the
// representation is null or the override set cannot be made; 1 once its geometry kind was asked.
// A line or loop of fewer than two points is no curve; filled areas whose point numbers or block
// sizes do not hold together are refused with a message.
QOR_EXPORT int WriteAnnotationGeometry(QORIExchangeTessellatedAnnotationRepresentation_var representation, void* node,
                                       DXSdaiModel*& model, QORGraphicPMI::GeometrySet& container);
// The area and area-weighted centre of triangles, strips and fans over points (three floats each;
// corners as 0-based float offsets), added to the current annotation with the facet count.
QOR_EXPORT void ComputeTessellatedFacesArea(const float* points, int triangleCount, const int* triangles,
                                            int stripCount, const int* strips, const int* stripSizes, int fanCount,
                                            const int* fans, const int* fanSizes);

// Adds one measured piece to the current annotation. The centre is in model coordinates.
QOR_EXPORT void AccumulateAnnotationTessellation(double length, double area, const double centre[3],
                                                 unsigned segments, unsigned facets);
// The summed curve length and area of the geometry of modeller identifiers: E_FAIL for a null
// array, S_FALSE when some geometry could not be measured.
QOR_EXPORT HRESULT AccumulateAffectedGeometryMeasures(int count, const int* identifiers, double& length, double& area,
                                                      QORIExchangeValidationProperties_var validationProperties);
// The curve length or area of one element: faces, shells and volumes give their area, edges and
// wires their length; anything else is asked of the validation properties (area, then length).
QOR_EXPORT HRESULT ComputeGeometryMeasures(const QORBaseUnknown_var& geometry, double& length, double& area,
                                           QORIExchangeValidationProperties_var validationProperties);
// The PMI validation properties of the current annotation (nothing when it has no definition).
QOR_EXPORT void WriteAnnotationValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context,
                                                    const QORUnicodeString& text);
// The report entry of the current annotation.
QOR_EXPORT void WriteAnnotationLog(const QORUnicodeString& subtype, const QORUnicodeString& type,
                                   const QORUnicodeString& name);

// A capture as a saved view. Answers 0.
QOR_EXPORT int WriteAnnotationSavedViews(void* node, QORIExchangeTessellatedAnnotationRepresentation_var& representation,
                                         DXSdaiModel* model, DXSdaiAppInstance* context,
                                         DXSdaiAppInstance* productDefinitionShape, int relatedCount,
                                         void* const* related, QORIExchangeValidationProperties_var validationProperties);
// The annotations shown in the default view gathered into the "default saved view" draughting
// model: E_FAIL without model or context, S_FALSE when the last set is not shown by default.
QOR_EXPORT HRESULT CreateDefaultSavedViewAnnotations(DXSdaiModel*& model, DXSdaiAppInstance*& context);
// "number of annotations" and, with the flag, the visible geometry's area and curve length of a
// view's draughting model.
QOR_EXPORT HRESULT WriteSavedViewValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context,
                                                      DXSdaiAppInstance* viewModel, int annotations,
                                                      double curveLength, double surfaceArea, bool withGeometry);
// The shape representation a view shows of `shape`: `shape` itself, or, when it has supplemental
// geometry, a new one with its items and the written geometry of the identifiers.
QOR_EXPORT DXSdaiAppInstance* GetViewShapeRepresentation(DXSdaiModel* model, DXSdaiAppInstance* context,
                                                         DXSdaiAppInstance* shape, const int* identifiers, int count);
// The shape representation of a product definition shape.
QOR_EXPORT DXSdaiAppInstance* FindShapeRepresentationOfDefinition(DXSdaiModel* model, DXSdaiAppInstance* definition);
