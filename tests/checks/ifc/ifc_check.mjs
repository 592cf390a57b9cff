// Reads an IFC file (.ifc, or the one .ifc member of an .ifcZIP archive) with web-ifc and prints
// a JSON summary on stdout: schema, length unit, entity counts, and per IfcProduct its identity,
// placement and the geometry web-ifc streams for it, with the colours web-ifc reports.
//
// Lengths are in the file's length unit (web-ifc's linear scaling is not applied), in the file's
// own Z-up axes (web-ifc's Y-up turn is undone). Exit code: 0 read without messages, 1 web-ifc
// logged errors or warnings, 2 the file or web-ifc could not be used at all ("fatal").
//
// Usage: node ifc_check.mjs FILE [--tolerance T] [--circle-segments N] [--curves]   (T: vertex
// merge distance relative to the geometry's box diagonal, default 1e-6; N: the segments web-ifc
// cuts a circle into, default web-ifc's own; --curves: web-ifc also streams the curves and points
// of products without solid or face geometry, each curve as a line strip with its length and
// its two ends)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const report = { ok: false, file: null, schema: null, messages: [] };
function finish(code) {
  process.stdout.write(JSON.stringify(report) + '\n');
  process.exit(code);
}
function fatal(text) {
  report.fatal = text;
  finish(2);
}

const args = process.argv.slice(2);
let tolerance = 1e-6;
let circleSegments = 0;
let curves = false;
const files = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--tolerance') tolerance = Number(args[++i]);
  else if (args[i] === '--circle-segments') circleSegments = Number(args[++i]);
  else if (args[i] === '--curves') curves = true;
  else files.push(args[i]);
}
if (files.length !== 1 || !(tolerance > 0) || !(circleSegments >= 0))
  fatal('usage: ifc_check.mjs FILE [--tolerance T] [--circle-segments N] [--curves]');
report.file = files[0];

// web-ifc writes its messages through console.log: collect them instead of mixing them into
// the report.
for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
  console[level] = (...parts) => report.messages.push(parts.map(String).join(' '));
}

let W;
try {
  W = await import('web-ifc');
} catch (e) {
  fatal('web-ifc is not installed (run scripts/install-deps.sh): ' + e.message);
}

// The IFC text of the file: an .ifcZIP archive must hold exactly one .ifc member.
function readIfc(path) {
  let data;
  try {
    data = readFileSync(path);
  } catch (e) {
    fatal('cannot read ' + path + ': ' + e.message);
  }
  if (data.length < 4 || data.readUInt32LE(0) !== 0x04034b50) return data;
  let members;
  try {
    members = execFileSync('unzip', ['-Z1', path], { encoding: 'utf8' }).split('\n').filter((m) => m);
  } catch (e) {
    fatal('cannot list the archive ' + path + ': ' + e.message);
  }
  report.archive_members = members;
  const ifc = members.filter((m) => m.toLowerCase().endsWith('.ifc'));
  if (ifc.length !== 1) fatal('archive ' + path + ' holds ' + ifc.length + ' .ifc members, expected 1');
  // unzip treats member names as patterns: escape the pattern characters.
  const pattern = ifc[0].replace(/[\\*?[\]]/g, (c) => '\\' + c);
  return execFileSync('unzip', ['-p', path, pattern], { maxBuffer: 1 << 30 });
}

const data = readIfc(report.file);
const api = new W.IfcAPI();
await api.Init();
api.SetLogLevel(W.LogLevel.LOG_LEVEL_WARN);
let model;
try {
  const settings = {};
  if (circleSegments > 0) settings.CIRCLE_SEGMENTS = circleSegments;
  if (curves) settings.EXPORT_POLYLINES = true;
  model = api.OpenModel(new Uint8Array(data.buffer, data.byteOffset, data.length), settings);
} catch (e) {
  fatal('web-ifc cannot open the file: ' + e.message);
}
if (model < 0) fatal('web-ifc cannot open the file');
report.schema = api.GetModelSchema(model);

// Entity names in upper case, as a Part 21 file spells them.
const typeName = (code) => String(api.GetNameFromTypeCode(code)).toUpperCase();
const value = (attr) => (attr && typeof attr === 'object' && 'value' in attr ? attr.value : attr ?? null);

// Entity counts by type name.
const counts = {};
const all = api.GetAllLines(model);
for (let i = 0; i < all.size(); ++i) {
  const name = typeName(api.GetLineType(model, all.get(i)));
  counts[name] = (counts[name] || 0) + 1;
}
report.entity_counts = counts;

// Metres per length unit, from the project's unit assignment as web-ifc reads it.
const prefixes = {
  EXA: 1e18, PETA: 1e15, TERA: 1e12, GIGA: 1e9, MEGA: 1e6, KILO: 1e3, HECTO: 1e2, DECA: 1e1,
  DECI: 1e-1, CENTI: 1e-2, MILLI: 1e-3, MICRO: 1e-6, NANO: 1e-9, PICO: 1e-12, FEMTO: 1e-15, ATTO: 1e-18,
};
function unitFactor(unit) {
  if (!unit) return null;
  const name = typeName(unit.type);
  if (name === 'IFCSIUNIT') return value(unit.Prefix) ? prefixes[value(unit.Prefix)] ?? null : 1;
  if (name === 'IFCCONVERSIONBASEDUNIT' || name === 'IFCCONVERSIONBASEDUNITWITHOFFSET') {
    const factorRef = unit.ConversionFactor;
    const measure = factorRef?.expressID !== undefined ? factorRef : api.GetLine(model, value(factorRef), true);
    const base = unitFactor(measure?.UnitComponent);
    const factor = value(measure?.ValueComponent);
    return base === null || typeof factor !== 'number' ? null : factor * base;
  }
  return null;
}
report.length_unit_m = null;
const projects = api.GetLineIDsWithType(model, W.IFCPROJECT);
if (projects.size() > 0) {
  const units = api.GetLine(model, projects.get(0), true).UnitsInContext;
  for (const unit of units?.Units ?? []) {
    if (value(unit?.UnitType) === 'LENGTHUNIT') report.length_unit_m = unitFactor(unit);
  }
}

// web-ifc turns the file's Z-up axes into Y-up ones: (x, y, z) -> (x, z, -y). Undone here.
function place(m, x, y, z) {
  const X = m[0] * x + m[4] * y + m[8] * z + m[12];
  const Y = m[1] * x + m[5] * y + m[9] * z + m[13];
  const Z = m[2] * x + m[6] * y + m[10] * z + m[14];
  return [X, -Z, Y];
}

// Triangle count, closedness, signed volume, area and box of one placed geometry. Vertices
// within `tol` of each other are merged first; the mesh is closed when every edge between
// merged vertices is used exactly once in each direction.
function measure(points, indices) {
  const n = points.length / 3;
  const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
  for (let i = 0; i < n; ++i)
    for (let k = 0; k < 3; ++k) {
      box[k] = Math.min(box[k], points[3 * i + k]);
      box[k + 3] = Math.max(box[k + 3], points[3 * i + k]);
    }
  const diagonal = n ? Math.hypot(box[3] - box[0], box[4] - box[1], box[5] - box[2]) : 0;
  const tol = Math.max(tolerance * diagonal, 1e-12);
  const centre = n ? [0, 1, 2].map((k) => (box[k] + box[k + 3]) / 2) : [0, 0, 0];

  // Merge on a grid of cells of size tol, looking into the neighbouring cells.
  const cells = new Map();
  const merged = new Int32Array(n);
  const key = (a, b, c) => a + ',' + b + ',' + c;
  for (let i = 0; i < n; ++i) {
    const p = [points[3 * i], points[3 * i + 1], points[3 * i + 2]];
    const c = p.map((v) => Math.floor(v / tol));
    let found = -1;
    for (let dx = -1; dx <= 1 && found < 0; ++dx)
      for (let dy = -1; dy <= 1 && found < 0; ++dy)
        for (let dz = -1; dz <= 1 && found < 0; ++dz)
          for (const j of cells.get(key(c[0] + dx, c[1] + dy, c[2] + dz)) ?? [])
            if (Math.hypot(points[3 * j] - p[0], points[3 * j + 1] - p[1], points[3 * j + 2] - p[2]) <= tol) {
              found = j;
              break;
            }
    if (found >= 0) {
      merged[i] = merged[found];
    } else {
      merged[i] = i;
      const k = key(c[0], c[1], c[2]);
      if (!cells.has(k)) cells.set(k, []);
      cells.get(k).push(i);
    }
  }

  let volume = 0, area = 0, degenerate = 0;
  const edges = new Map();
  for (let t = 0; t + 2 < indices.length; t += 3) {
    const v = [indices[t], indices[t + 1], indices[t + 2]];
    const q = v.map((i) => [0, 1, 2].map((k) => points[3 * i + k] - centre[k]));
    const u = [0, 1, 2].map((k) => q[1][k] - q[0][k]);
    const w = [0, 1, 2].map((k) => q[2][k] - q[0][k]);
    const cross = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    area += Math.hypot(...cross) / 2;
    volume += (q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
               q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0])) / 6;
    const m = v.map((i) => merged[i]);
    if (m[0] === m[1] || m[1] === m[2] || m[0] === m[2]) {
      ++degenerate;
      continue;
    }
    for (let e = 0; e < 3; ++e) {
      const k = m[e] + ',' + m[(e + 1) % 3];
      edges.set(k, (edges.get(k) || 0) + 1);
    }
  }
  let badEdges = 0;
  for (const [k, count] of edges) {
    const [a, b] = k.split(',');
    if (count !== 1 || edges.get(b + ',' + a) !== 1) ++badEdges;
  }
  return {
    triangles: Math.floor(indices.length / 3),
    degenerate_triangles: degenerate,
    closed: indices.length > 0 && badEdges === 0,
    bad_edges: badEdges,
    volume,
    area,
    bbox: n ? box : null,
  };
}

// Length and ends of a line strip: its vertices in index order.
function strip(points, indices) {
  const at = (i) => [points[3 * i], points[3 * i + 1], points[3 * i + 2]];
  let length = 0;
  for (let k = 1; k < indices.length; ++k) {
    const a = at(indices[k - 1]), b = at(indices[k]);
    length += Math.hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  }
  return { length, ends: indices.length ? [at(indices[0]), at(indices[indices.length - 1])] : null };
}

// Colours of IfcIndexedColourMap, one per triangle of the face set in the order of its
// CoordIndex (web-ifc's meshes carry only the surface style's colour). Opacity 1 unless the map
// gives one (IFC4 ADD2 and later).
const number = (v) => (v && typeof v === 'object' ? v.value ?? v._representationValue : v);
const indexedColours = new Map();
if (W.IFCINDEXEDCOLOURMAP !== undefined) {
  const maps = api.GetLineIDsWithType(model, W.IFCINDEXEDCOLOURMAP);
  for (let i = 0; i < maps.size(); ++i) {
    const map = api.GetLine(model, maps.get(i));
    const list = api.GetLine(model, value(map.Colours));
    const opacity = typeof number(map.Opacity) === 'number' ? number(map.Opacity) : 1;
    const colours = (list?.ColourList ?? []).map((c) => [...c.map(number), opacity]);
    indexedColours.set(value(map.MappedTo), (map.ColourIndex ?? []).map((k) => colours[number(k) - 1] ?? null));
  }
}

// Geometry of every product, as web-ifc streams it.
const meshes = new Map();
api.StreamAllMeshes(model, (mesh) => {
  const pieces = [];
  for (let i = 0; i < mesh.geometries.size(); ++i) {
    const g = mesh.geometries.get(i);
    const geometry = api.GetGeometry(model, g.geometryExpressID);
    // Six floats a vertex: position and normal.
    const vertices = api.GetVertexArray(geometry.GetVertexData(), geometry.GetVertexDataSize());
    const indices = api.GetIndexArray(geometry.GetIndexData(), geometry.GetIndexDataSize());
    const points = new Float64Array((vertices.length / 6) * 3);
    const m = g.flatTransformation;
    for (let v = 0; v < vertices.length / 6; ++v)
      points.set(place(m, vertices[6 * v], vertices[6 * v + 1], vertices[6 * v + 2]), 3 * v);
    const c = g.color;
    pieces.push({
      item: g.geometryExpressID,
      item_type: typeName(api.GetLineType(model, g.geometryExpressID)),
      geom_type: g.geomType,
      has_color: g.hasColor,
      color: [c.x, c.y, c.z, c.w],
      ...measure(points, Array.from(indices)),
    });
    if (g.geomType === 1) Object.assign(pieces.at(-1), strip(points, Array.from(indices)));
    if (indexedColours.has(g.geometryExpressID)) pieces.at(-1).indexed_colors = indexedColours.get(g.geometryExpressID);
    geometry.delete();
  }
  meshes.set(mesh.expressID, pieces);
}, false);

report.products = [];
const products = api.GetLineIDsWithType(model, W.IFCPRODUCT, true);
for (let i = 0; i < products.size(); ++i) {
  const id = products.get(i);
  const line = api.GetLine(model, id);
  const placement = value(line.ObjectPlacement);
  const pieces = meshes.get(id) ?? [];
  const product = {
    id,
    type: typeName(line.type),
    global_id: value(line.GlobalId),
    name: value(line.Name),
    placement: placement ? api.GetWorldTransformMatrix(model, placement) : null,
    triangles: 0,
    closed: pieces.length > 0,
    volume: 0,
    area: 0,
    colors: [],
    geometries: pieces,
  };
  for (const p of pieces) {
    product.triangles += p.triangles;
    product.closed = product.closed && p.closed;
    product.volume += p.volume;
    product.area += p.area;
    if (p.has_color && !product.colors.some((c) => c.every((v, k) => v === p.color[k]))) product.colors.push(p.color);
  }
  report.products.push(product);
}
report.products.sort((a, b) => a.id - b.id);
api.CloseModel(model);

report.ok = report.messages.length === 0;
finish(report.ok ? 0 : 1);
