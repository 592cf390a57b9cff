#pragma once
// The IFC swept forms of a volume, for IFC output: a volume that the host also gives as an
// extruded (QORIExchangeExtrudedSolid), revolved (QORIExchangeRevolvedSolid) or swept-disk
// (QORIExchangeSweptDiskSolid) solid becomes an IFCEXTRUDEDAREASOLID, IFCREVOLVEDAREASOLID or
// IFCSWEPTDISKSOLID through the IFC geometry writer service, styled with the volume's colour.
//
// The profile of the first two is an IFCARBITRARYCLOSEDPROFILEDEF ("closed profile") around its
// outer curve, or an IFCARBITRARYPROFILEDEFWITHVOIDS ("profile with voids") with its inner
// curves; its curves are written by their writers of the element mapping in two dimensions (the
// curve-dimension holder says 2 while they are written and 3 again on every way out). A profile
// that loses a curve is not written: the volume then takes its next form.
//
// Each writer records for the volume what its failures were (code 0; PutResult under the writer
// given), and nothing on success: the solid writer reports the volume.
#include "DXSdai.h"
#include "QORIExchangeTopology.h"

class QORSTEPExportInterface;
class QORStepElement;

class QOR_EXPORT QORStepIfcSolids {
 public:
  // Each takes the colour as red, green, blue and transparency in 0..1.
  static DXSdaiAppInstance* CreateIFCExtrudedAreaSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                             QORSTEPExportInterface* context, const double colour[4]);
  static DXSdaiAppInstance* CreateIFCRevolvedAreaSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                             QORSTEPExportInterface* context, const double colour[4]);
  static DXSdaiAppInstance* CreateIFCSweptDiskSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                          QORSTEPExportInterface* context, const double colour[4]);
  // The extruded, the revolved and the swept-disk writer in turn: the first instance written.
  static DXSdaiAppInstance* CreateIFCSweptSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                      QORSTEPExportInterface* context, const double colour[4]);
};
