#pragma once
// Static queries of the STEP settings, read at each use by every writer.
#include "QORHResult.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

class DXSdaiModel;
class DXSdaiAppInstance;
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
  // True for IFC output of any schema (the IFC writers test this one).
  static bool IsIFC2X3Requested();
  static bool IsIFC4Requested();
  static bool IsIFC4X1Requested();
  static bool IsIFC4X2Requested();
  static bool IsIFC4X3_ADD2Requested();
  static bool IsIFC4X3_RC3Requested();
  static bool IsIFC4LikeSchemaRequested();  // IFC4 and its later members
  // Position of the requested protocol among "QORDXSTEPAP203", "QORDXSTEPAP203_EXT",
  // "QORDXSTEPAP214", "QORDXSTEPAP203_ED2", "QORDXSTEPAP214ED3", "QORDXSTEPAP242",
  // "QORDXSTEPAP242_ED2", "QORDXSTEPAP242_ED3", "QORDXSTEPAP242_ED4" (6 or more: AP242 second
  // edition or later); -1 for IFC.
  static int GetSchemasForExport();
  // Position of the AP242 XML schema among "QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1",
  // "QORSTEPXML_AP242Ed3", "QORSTEPXML_AP242Ed4".
  static int GetXMLSchemasForExport();
  // Schema text for a new model: the schema name and, for STEP, its object identifier.
  static QORUnicodeString GetWriteSchemaName();
  // The short protocol name of the settings ("AP214", "IFC4", ...).
  static QORUnicodeString GetProtocolName();

  // The header texts of the settings "author", "description", "organization" and
  // "authorization", in that order.
  static void ReadSettingHeader(QORUnicodeString& author, QORUnicodeString& description,
                                QORUnicodeString& organization, QORUnicodeString& authorization);

  static int GetUnit();  // 0 = millimetre
  // The factor that turns a length in millimetres into one in the unit of the settings (1/25.4
  // for the inch); fills `unitName` with the unit's name.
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
  static int IsGroupsRequested();
  static int AreAnnotationsExported();
  static int AreSemanticAnnotationsExported();
  static int IsIFCTessellatedExportPreferred();
  static int IsIFCDesignTransferViewExportPreferred();

  // 1 at the start of a save, 0 at Close.
  static void InitFlags(int value);
  static int GetFlags();
  // The current options object (QORStepOptions::CreateCurrentOptions); may be null.
  static QORStepOptions* GetStepOptions();

  // Defined by the SDAI run-time: enumeration value by upper-case item name, and the
  // Part 21 writer (1 on success, 0 on failure).
  static DXSdaiEnum GetSdaiEnum(const QORUnicodeString& upperItemName, const DXSdaiAttrDefinition* attr);
  static int WriteExchangeStructure(DXSdaiModel* model, const QORUnicodeString& path);

  // The current writer services of the geometry and topology creators. Create makes the
  // component ("StepGeomWriter" and "STEPTopologyWriter", or "IfcGeomWriter" and
  // "IfcTopologyWriter" while an IFC schema is requested) by name and keeps it (S_FALSE when one is
  // already kept); Delete releases it; Get hands it out, null when there is none. Callers of Get
  // include the interface's header.
  static HRESULT CreateWriteGeometryService();
  static HRESULT CreateWriteTopologyService();
  static HRESULT DeleteWriteGeometryService();
  static HRESULT DeleteWriteTopologyService();
  static QORVar<QORISDAIWriteGeometry> GetWriteGeometryService();
  static QORVar<QORISDAIWriteTopology> GetWriteTopologyService();

  // Modeller keys (QORStepToolsModellerKeys.cpp): what the STEP tools know per modeller
  // identifier. The PMI identifier mapping table is the one annotation representations hand out:
  // pairs of ints (modeller identifier, flags; flag 1: the geometry belongs to the annotation set
  // itself), `count` ints in all.
  //
  // Loads a table (adding to what earlier loads gave): 1 when accepted, 0 for a null or empty
  // table or an odd count (nothing loaded).
  static int InitMapping(const int* table, int count);
  // Forgets the loaded keys and the registered geometry.
  static void CleanMapping();
  // Whether a loaded table named the identifier.
  static bool ZorbGeometryKeyIdExists(long long identifier);
  // Whether the table flags the identifier's geometry as the annotation set's own.
  static bool GetIsGeometryFromAnnotationSetByZorbId(long long identifier);
  // The exchange element of the identifier: the one registered with SetGeometry, else the element
  // of the live in-memory designs that carries that modeller identifier; null when none.
  static QORVar<QORBaseUnknown> GetZorbGeoByZorbId(long long identifier);
  // The STEP instance registered for the identifier, null when none.
  static DXSdaiAppInstance* GetSTEPGeoByZorbId(long long identifier);
  // Registers a written item and its exchange element under the identifier (a later
  // registration replaces it).
  static void SetGeometry(long long identifier, DXSdaiAppInstance* item, const QORVar<QORBaseUnknown>& element);
};
