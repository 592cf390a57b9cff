#pragma once
// Model-level data every Part 21 model of the export starts with: the application context and
// protocol definition, the contexts products refer to, the product category and, for AP203, the
// date and time of the export.
class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

// Hands back the product context and the application context always, the design context in the
// AP203 group, the product-definition context in the managed group; the other stays as it was.
void PutSdaiApplicationProtocolData(DXSdaiModel*& model, DXSdaiAppInstance*& productContext,
                                    DXSdaiAppInstance*& productDefinitionContext, DXSdaiAppInstance*& designContext,
                                    DXSdaiAppInstance*& applicationContext);

// kind 0: the category of the parts (fills partProducts); any other kind: the category of a root
// assembly (fills assemblyProducts). The PRODUCTS aggregate is handed back empty.
void PutSdaiPRPC(DXSdaiModel*& model, int kind, DXSdaiAggrInstance*& partProducts,
                 DXSdaiAggrInstance*& assemblyProducts);

// DATE_AND_TIME of now, with the local time's real offset from UTC; null for a null model.
DXSdaiAppInstance* PutSdaiTimeAndDate(DXSdaiModel*& model);
