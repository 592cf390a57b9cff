// The current geometry and topology writer services: created by component name when a save
// begins, handed to the creator facades on every call, released when the save ends.
#include <utility>

#include "QORDictionary.h"
#include "QORISDAIWriteGeometry.h"
#include "QORISDAIWriteTopology.h"
#include "QORStepTools.h"

namespace {

// Plain pointers, not handles: a handle destroyed at process exit could release a service whose
// module is already finalised. A save that ends normally deletes its services itself.
template <class I>
I*& Current() {
  static I* service = nullptr;
  return service;
}

template <class I>
HRESULT CreateService(const char* componentName) {
  if (Current<I>()) return S_FALSE;  // a save already made it
  QORVar<I> service;
  const HRESULT hr = QORInstantiateComponent(componentName, service);
  if (FAILED(hr) || !service) return FAILED(hr) ? hr : E_FAIL;
  Current<I>() = service.Detach();
  return S_OK;
}

template <class I>
HRESULT DeleteService() {
  I* service = std::exchange(Current<I>(), nullptr);
  if (!service) return S_FALSE;
  service->Release();
  return S_OK;
}

}  // namespace

// IFC output has services of its own: the STEP ones write no IFC entity.
HRESULT QORStepTools::CreateWriteGeometryService() {
  return CreateService<QORISDAIWriteGeometry>(IsIFC2X3Requested() ? "IfcGeomWriter" : "StepGeomWriter");
}
HRESULT QORStepTools::DeleteWriteGeometryService() { return DeleteService<QORISDAIWriteGeometry>(); }
QORISDAIWriteGeometry_var QORStepTools::GetWriteGeometryService() {
  return QORISDAIWriteGeometry_var(Current<QORISDAIWriteGeometry>());
}

HRESULT QORStepTools::CreateWriteTopologyService() {
  return CreateService<QORISDAIWriteTopology>(IsIFC2X3Requested() ? "IfcTopologyWriter" : "STEPTopologyWriter");
}
HRESULT QORStepTools::DeleteWriteTopologyService() { return DeleteService<QORISDAIWriteTopology>(); }
QORISDAIWriteTopology_var QORStepTools::GetWriteTopologyService() {
  return QORISDAIWriteTopology_var(Current<QORISDAIWriteTopology>());
}
