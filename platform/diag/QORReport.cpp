/*
 * Holds what an export reports, in two process-wide objects that a host creates and deletes
 * independently of each other. Keyed counts go to one list, where repeats are merged, while texts
 * and validation properties are appended to a second list in call order. The adapter inherits both
 * lists and adds count lines identified by a property pointer, which are summed only when queried.
 * Pointers obtained from either object's accessors become invalid once that object is deleted.
 */
#include "QORReport.h"

#include <memory>

#include "QORDXGvp.h"

namespace {
template <class T>
std::unique_ptr<T>& Slot() {
  // One static per type T, so the report and the adapter never share an instance.
  static std::unique_ptr<T> slot;
  return slot;
}
}  // namespace

QORReport* QORReport::CreateInstance() {
  // A repeated call returns the existing object with its contents intact; it does not start an
  // empty report.
  if (!Slot<QORReport>()) Slot<QORReport>() = std::make_unique<QORReport>();
  return Slot<QORReport>().get();
}

void QORReport::DeleteInstance() { Slot<QORReport>().reset(); }

QORReport* StaticReport() { return Slot<QORReport>().get(); }

void QORReport::PutReport(std::string_view key, int status, long long count) {
  // Lines carrying a property pointer are skipped, so an adapter's element lines never absorb a
  // keyed count. Reporting 2 and then 3 under the same key and status leaves one line with 5.
  for (auto& c : counts_)
    if (!c.property && c.status == status && c.key.View() == key) {
      c.count += count;
      return;
    }
  counts_.push_back(Count{QORUnicodeString(key), nullptr, status, count});
}

void QORReport::PutCharMsg(std::string_view text) {
  Entry e;
  e.kind = Kind::Text;
  e.key = QORUnicodeString(text);
  entries_.push_back(std::move(e));
}

void QORReport::PutNb3DRepresentation(long long count) {
  Entry e;
  e.kind = Kind::Nb3DRepresentation;
  e.count = count;
  entries_.push_back(std::move(e));
}

void QORReport::PutMsgGeometricProperties(int property, double value) {
  Entry e;
  e.kind = Kind::GeometricProperty;
  e.status = property;
  e.values = {value};
  entries_.push_back(std::move(e));
}

void QORReport::PutMsgGeometricProperties(int property, const QORDXGvp& properties) {
  Entry e;
  e.kind = Kind::GeometricProperty;
  e.status = property;
  double centre[3] = {0.0, 0.0, 0.0}, box[6];
  properties.GetWireCentroid(centre);
  properties.GetBoundingBox(box);
  // Readers depend on position: 0 to 3 are the measures, 4 to 6 the centroid, 7 to 12 the box. The
  // single-value overload stores one value under the same kind, so the size tells them apart.
  e.values = {properties.GetVolume(), properties.GetArea(), properties.GetShellArea(), properties.GetLength(),
              centre[0],          centre[1],          centre[2],
              box[0],             box[1],             box[2],
              box[3],             box[4],             box[5]};
  entries_.push_back(std::move(e));
}

void QORReport::PutMsgTessellatedProperties(int kind, long long facets, long long segments,
                                            const double surfaceCentre[3], const double curveCentre[3], double area,
                                            double length, const double box[6]) {
  Entry e;
  e.kind = Kind::TessellatedProperties;
  e.status = kind;
  e.count = facets;
  e.values = {double(facets), double(segments)};
  // Null arrays are stored as zeros to keep later positions fixed: area is at 8, length at 9, the
  // box at 10 to 15.
  for (int i = 0; i < 3; ++i) e.values.push_back(surfaceCentre ? surfaceCentre[i] : 0.0);
  for (int i = 0; i < 3; ++i) e.values.push_back(curveCentre ? curveCentre[i] : 0.0);
  e.values.push_back(area);
  e.values.push_back(length);
  for (int i = 0; i < 6; ++i) e.values.push_back(box ? box[i] : 0.0);
  entries_.push_back(std::move(e));
}

void QORReport::PutMsgKinematicsVPs(const QORUnicodeString& name, const std::map<QORUnicodeString, double>& values,
                                    const std::map<QORUnicodeString, double>& more) {
  Entry e;
  e.kind = Kind::KinematicsVPs;
  e.key = name;
  e.named = values;
  // Insertion keeps existing names, so for a name in both maps the number from the first one
  // stays.
  e.named.insert(more.begin(), more.end());
  entries_.push_back(std::move(e));
}

long long QORReport::GetCount(std::string_view key, int status) const {
  for (const auto& c : counts_)
    if (!c.property && c.status == status && c.key.View() == key) return c.count;
  return 0;
}

QORUnicodeString QORReport::GetText() const {
  std::string out;
  for (const auto& e : entries_)
    if (e.kind == Kind::Text) out += e.key.View();
  return out;
}

QORReportAdapter* QORReportAdapter::CreateInstance() {
  if (!Slot<QORReportAdapter>()) Slot<QORReportAdapter>() = std::make_unique<QORReportAdapter>();
  return Slot<QORReportAdapter>().get();
}

void QORReportAdapter::DeleteInstance() { Slot<QORReportAdapter>().reset(); }

QORReportAdapter* QORReportAdapter::GetInstance() { return Slot<QORReportAdapter>().get(); }

// One line per element: elements are many and distinct, so they are not merged.
void QORReportAdapter::PutReport(const void* property, int status, long long count) {
  counts_.push_back(Count{{}, property, status, count});
}

long long QORReportAdapter::GetPropertyCount(const void* property, int status) const {
  long long total = 0;
  for (const auto& c : counts_)
    if (c.property == property && c.status == status) total += c.count;
  return total;
}
