// The component itself: meta-class, creation and tie functions, and the operations this
// service does not provide (2D points, IFC geometry and the reserved slots), which answer
// E_NOTIMPL and leave their out instance alone.
#include "STEPCreateGeometry.h"

#include "QORTie.h"

// The slot is a function-local static, so all calls share it and it is first set up when someone
// asks. The name is paired with the meta-class of QORBaseUnknown, not with one of the interface
// the class derives from.
const QORMetaClass* STEPCreateGeometry::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"STEPCreateGeometry", QORBaseUnknown::MetaObject()});
}
// Being virtual, this gives the meta-class of the object's real type even through an interface
// pointer, where the static MetaObject would need the class name.
const QORMetaClass* STEPCreateGeometry::GetMetaObject() const { return MetaObject(); }

// Makes a new object on each call, and the caller takes it over. The cast goes by way of
// QORISDAIWriteGeometry, so the pointer returned is the QORBaseUnknown part of that interface.
QORBaseUnknown* CreateSTEPCreateGeometry() { return static_cast<QORISDAIWriteGeometry*>(new STEPCreateGeometry()); }

// The template takes the interface first and the implementing class second, the reverse of their
// order in this function's name. `impl` is handed on unchanged.
QORBaseUnknown* CreateTIEQORISDAIWriteGeometrySTEPCreateGeometry(QORBaseUnknown* impl) {
  return QORCreateTIE<QORISDAIWriteGeometry, STEPCreateGeometry>(impl);
}

// A caller that ignores the result still sees whatever its instance variable held before the call,
// so it should start from null. The operation for three coordinates is a separate one with its own
// name.
HRESULT STEPCreateGeometry::CreateSdaiCartesianPoint2D(Instance&, DXSdaiModel*, const double*, QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved14(Instance&, DXSdaiModel*, int, int, const double*, int, QORUnicodeString) {
  return E_NOTIMPL;
}
// This is the overload with ten parameters. The one that takes a single extrusion vector has five,
// so the argument list alone decides whether a call lands here and is refused.
HRESULT STEPCreateGeometry::CreateSdaiSurfaceOfExtrusion(Instance&, DXSdaiModel*, DXSdaiAppInstance*, const double*,
                                                         const double*, const double*, const double*, double,
                                                         const double*, QORUnicodeString) {
  return E_NOTIMPL;
}
// The nine-parameter overload; the form with an axis point and an axis direction has six and is a
// different function.
HRESULT STEPCreateGeometry::CreateSdaiSurfaceOfRevolution(Instance&, DXSdaiModel*, DXSdaiAppInstance*, const double*,
                                                          const double*, const double*, const double*,
                                                          const double*, QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved28(Instance&, DXSdaiModel*, int, int, const double*, int, QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved29(Instance&, DXSdaiModel*, int, int, const double*, int, const double*,
                                       QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved31(Instance&, DXSdaiModel*, int, int, const double*, int, int, const double*,
                                       const double*, QORUnicodeString) {
  return E_NOTIMPL;
}
// The reserved operations need a body although they do no work: a virtual function that is
// declared and not pure must be defined, or the program does not link.
HRESULT STEPCreateGeometry::Reserved32(Instance&, DXSdaiModel*) { return E_NOTIMPL; }
HRESULT STEPCreateGeometry::Reserved33(Instance&, DXSdaiModel*) { return E_NOTIMPL; }
HRESULT STEPCreateGeometry::Reserved34(Instance&, DXSdaiModel*) { return E_NOTIMPL; }
HRESULT STEPCreateGeometry::Reserved35(Instance&, DXSdaiModel*, QORUnicodeString, QORUnicodeString) {
  return E_NOTIMPL;
}
// The IFC operations take names and scalars by const reference where the others take them by
// value. An override has to match its interface exactly, so the two styles cannot be evened out
// here alone.
HRESULT STEPCreateGeometry::CreateSdaiIFCArbitraryClosedProfileDef(Instance&, DXSdaiModel*, DXSdaiAppInstance*,
                                                                   const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::CreateSdaiIFCExtrudedAreaSolid(Instance&, DXSdaiModel*, DXSdaiAppInstance*, const double*,
                                                           const double&, const double*, const double*,
                                                           const double*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::CreateSdaiIFCArbitraryProfileDefWithVoids(Instance&, DXSdaiModel*, DXSdaiAppInstance*,
                                                                      QORListPtrDXSdaiAppInstance&,
                                                                      const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::CreateSdaiIFCRevolvedAreaSolid(Instance&, DXSdaiModel*, DXSdaiAppInstance*, const double*,
                                                           const double*, const double&, const double*, const double*,
                                                           const double*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::CreateSdaiIFCSweptDiskSolid(Instance&, DXSdaiModel*, DXSdaiAppInstance*, const double&,
                                                        const double&, const double&, const double&,
                                                        const QORUnicodeString&) {
  return E_NOTIMPL;
}
// Here the model comes first and the instance last, the reverse of the other operations.
HRESULT STEPCreateGeometry::CreateSdaiIFCCartesianPointList3D(DXSdaiModel*&, int, const double*, Instance&) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved42(Instance&, DXSdaiModel*, QORUnicodeString, QORUnicodeString) {
  return E_NOTIMPL;
}
HRESULT STEPCreateGeometry::Reserved43(Instance&, DXSdaiModel*) { return E_NOTIMPL; }
HRESULT STEPCreateGeometry::Reserved44(Instance&, DXSdaiModel*, QORUnicodeString, QORUnicodeString) {
  return E_NOTIMPL;
}
