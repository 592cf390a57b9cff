#pragma once
// Static queries of the STEP settings, read at each use by every writer.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiEnum;
class DXSdaiAttrDefinition;
class QORString;
class QORStepOptions;
class QORISDAIWriteGeometry;
class QORISDAIWriteTopology;

class QOR_EXPORT QORStepTools {
 public:
  // Protocol tests: true when that protocol (edition) is requested.
  static bool IsAP203Requested();      // any AP203 edition and the extended variant
  static bool IsAP203Ed2Requested();
  static bool IsAP203ExtRequested();
  static bool IsAP214Requested();      // any AP214 edition
  static bool IsAP214Ed3Requested();
  static bool IsAP242Requested();      // any AP242 edition
  static bool IsIFC2X3Requested();
  static bool IsIFCRequested();        // any IFC schema
  // 6 or more: AP242 second edition or later.
  static int GetSchemasForExport();
  // Schema text for a new model: the schema name and, for STEP, its object identifier.
  static QORUnicodeString GetWriteSchemaName();
  // The short protocol name of the settings ("AP214", "IFC4", ...).
  static QORUnicodeString GetProtocolName();

  static int GetUnit();  // 0 = millimetre
  // Length factor of the unit to millimetre; fills `unitName` with the unit's name.
  static double GetConvertionFactor(QORString& unitName);
  static int GetAsmForExport();  // 0 to 6
  static int GetStepTessMode();
  static int GetSTEPInternalVersion();

  // Non-zero means on.
  static int AreUDAExported();
  static int IsColorsLayersRequested();
  static int IsGVPRequested();
  static int IsProductBoundingBoxExported();
  static int IsGenericNamingEnabled();
  static int IsActiveSTEPCompress();
  static int GetGenerateSTPAWithSTPX();
  static int AreGroupsRequested();

  // 1 at the start of a save, 0 at Close.
  static void InitFlags(int value);
  static int GetFlags();
  static QORStepOptions* GetStepOptions();  // may be null

  // Defined by the SDAI run-time: enumeration value by upper-case item name, and the
  // Part 21 writer (1 on success, 0 on failure).
  static DXSdaiEnum GetSdaiEnum(const QORUnicodeString& upperItemName, const DXSdaiAttrDefinition* attr);
  static int WriteExchangeStructure(DXSdaiModel* model, const QORUnicodeString& path);

  // Writer services of the current save.
  static HRESULT CreateWriteGeometryService();
  static HRESULT CreateWriteTopologyService();
  static void DeleteWriteGeometryService();
  static void DeleteWriteTopologyService();
  static QORISDAIWriteGeometry* GetWriteGeometryService();
  static QORISDAIWriteTopology* GetWriteTopologyService();
};
