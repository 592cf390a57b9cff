#pragma once
// The body driver: the writer of one surface body (QORIExchangeSurfaceBody). It writes exactly one
// kind of the body's content, the first the body has: its volumes (as solids), else its open
// shells, else its lonely wires and edges (each edge a wire of one edge; with the environment
// variable "QORDXNoExportWire" set at load its lonely edges only, each in a CONNECTED_EDGE_SET
// "ConnectedEdgeSet"), else its lonely points. Each item is written by its writer from the element
// mapping and filed into the shape representations of the protocol; hidden elements are left out
// unless the settings or the modeller keys keep them. In the tessellated modes the body's
// tessellated item is linked to its first exact item.
//
// The body's result: 1 when every element of the pass that was not left out for being hidden was
// written, 4 when one was not; nothing for an empty body. An error the host raises while an
// element is read leaves that element out (recorded 0, reported, and told to the error sink with
// the error); one raised while the body itself is read leaves the rest of the body out: recorded
// -1 and raised again, for the transcription to tell.
//
// A lonely element's result names the driver as its writer: GetListOfSdaiInstances(element) then
// answers the item filed for it, which the geometrical sets that hold the element list.
#include <unordered_map>

#include "DXSdai.h"
#include "QORIExchangeTopology.h"

class QORSTEPExportInterface;

class QOR_EXPORT QORStepTopology final : public virtual QORIExchangeElement {
 public:
  // The kinds of tessellated-to-exact link, by the exact item.
  enum geoType { kSolid = 0, kShell = 1, kWire = 2, kConnectedEdgeSet = 3, kTopological = 4 };

  QORStepTopology() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // Writes the body; always a null handle. A null exchange interface raises the null-handle error.
  QORBaseUnknown_var Create(QORBaseUnknown_var& element, QORIExchangeInterface_var& exchangeInterface) override;
  HRESULT GetCreationInfo(QORBaseUnknown_var& info) override;  // E_NOINTERFACE
  HRESULT SetCreationInfo(QORBaseUnknown_var info) override;   // S_OK

  // The items this writer wrote or filed (solids, shells, wires, connected edge sets, points).
  QORListPtrDXSdaiAppInstance GetListOfSdaiInstances() const { return _Items; }
  // The items written for `element`: every one for the body written, the one filed for a lonely
  // element, none for any other.
  QORListPtrDXSdaiAppInstance GetListOfSdaiInstances(const QORBaseUnknown_var& element) const;

 protected:
  ~QORStepTopology() override = default;

 private:
  struct Pass;
  // Links the tessellated item registered under `identifier` to the exact item, and registers
  // the exact item there.
  HRESULT _CreateTesselatedToExactLink(const int& identifier, DXSdaiAppInstance* exact,
                                       const QORBaseUnknown_var& element, geoType kind,
                                       QORSTEPExportInterface* context);
  // The passes: each answers the number of its list's entries (0: the next pass runs) and counts
  // the entries it could not write.
  int WriteVolumes(Pass& pass);
  int WriteOpenShells(Pass& pass);
  int WriteLonelyWires(Pass& pass);
  int WriteLonelyEdges(Pass& pass);
  int WriteLonelyPoints(Pass& pass);
  // One pass over a list of the body: its banner, each entry (a host error on an entry leaves
  // that entry out), its end line; the list handed back. Answers the number of entries.
  template <class List, class Each>
  int Walk(Pass& pass, HRESULT (QORIExchangeSurfaceBody::*get)(List*&), const char* banner, const char* end,
           Each each);
  // A lonely curve or edge as a wire: written by its writer's CreateInStep (the wire writer's for an
  // edge), filed and kept; the first item of the body is linked to its tessellated item.
  void WriteLonelyCurve(Pass& pass, const QORBaseUnknown_var& element, bool edge, bool& linked);
  // Keeps an item written for `element` (a lonely element, or null for a volume or shell).
  void Keep(const QORBaseUnknown_var& element, DXSdaiAppInstance* item);
  // Writes a volume or open shell through its writer's Create; the writer, null when nothing
  // was written.
  class QORStepElement* CreateThrough(Pass& pass, QORBaseUnknown_var& element, geoType kind, const char* noWriter);
  // The writer of a lonely element; null (recorded) when it has none.
  class QORStepElement* LonelyWriter(Pass& pass, const QORBaseUnknown_var& element, QORIExchangeElement_var& writer);
  // Records the element's result, and reports it when `report` is set.
  void Record(const QORBaseUnknown_var& element, int code, bool report);

  QORListPtrDXSdaiAppInstance _Items;
  const void* _Body = nullptr;                                        // the identity of the body written
  std::unordered_map<const void*, DXSdaiAppInstance*> _LonelyItems;  // by the identity of the element
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeElementQORStepTopology(QORBaseUnknown* impl);
