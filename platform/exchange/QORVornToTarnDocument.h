#pragma once
// Output documents of the host by kind, for the writers that hand a representation to the host
// instead of writing it themselves.
//
// Kind "MultiCADProductStructure" with the conversion option ("Geometry_type", "xmlmesh") is the
// host's XML mesh document: Import takes the "TessellatedRepresentation" of the input document,
// SaveAs writes it as an XML mesh file (".qrml"; a path ending in "Z" is written gzip-compressed
// at level 5). A failed write leaves no file. The file, in UTF-8:
//
//   <xmlmesh version="1" name="representation name" unit="mm">
//     <node id="1" kind="container" matrix="9 numbers" translation="3 numbers" colour="r g b">
//       <node id="2" kind="solid">                   solid, shell, custom, axes, unknown
//         <face id="3" surface="plane" modeller_id="17" colour="200 200 200" transparency="0">
//           <vertices count="4">x y z x y z ...</vertices>
//           <normals count="1">x y z</normals>         none, one, or one per vertex
//           <triangles count="2">0 1 2 0 2 3</triangles>  vertex numbers from 0
//           <strip>0 1 2 3</strip>  <fan>0 1 2 3</fan>
//         </face>
//         <edge id="4"><points count="2">...</points></edge>
//         <polyline id="5" kind="line" closure="open"><points count="3">...</points></polyline>
//         <pointset id="6"><points count="2">...</points></pointset>
//       </node>
//     </node>
//     <use ref="2"/>                                  a node met again: the one with that id
//   </xmlmesh>
//
// Every node is written where it is first met, with the next id in document order; a later
// occurrence is a <use>. Coordinates are the host's, in millimetres, shortest round-trip
// decimals; "matrix" is the placement's matrix column by column (the first three numbers are the
// image of the x axis). "colour" (0..255 each) and "transparency" (0 opaque to 255) appear only
// where the node gives them. A primitive whose data does not hold together (counts and arrays
// that disagree, a vertex number beyond the vertices) is written as an empty element with
// invalid="true".
#include "QORIExchangeTranslator.h"

// S_OK with a new document (one reference, the caller's) for a kind the host knows; E_NOTIMPL
// and a null handle otherwise.
QOR_EXPORT HRESULT CreateQORVornToTarnDocument(const QORUnicodeString& kind, QORIExchangeOutputDocument_var& document);
