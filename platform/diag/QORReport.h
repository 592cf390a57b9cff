#pragma once
// The export report and its adapter: counts of what was written (key, status, count), free
// texts, and the validation properties the writers pass on. Each exists only while a host has
// created it; writers test for null (StaticReport(), QORReportAdapter::GetInstance()).
#include <map>
#include <string_view>
#include <vector>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QORDXGvp;

class QOR_EXPORT QORReport {
 public:
  // A PutReport line: counts are summed per key (or per property object) and status.
  struct Count {
    QORUnicodeString key;
    const void* property = nullptr;  // the element property an adapter report names
    int status = 0;
    long long count = 0;
  };
  enum class Kind { Text, Nb3DRepresentation, GeometricProperty, TessellatedProperties, KinematicsVPs };
  struct Entry {
    Kind kind = Kind::Text;
    QORUnicodeString key;        // text, or object name
    int status = 0;              // geometric property number, or tessellated property kind
    long long count = 0;
    std::vector<double> values;  // properties, in the order they were given
    std::map<QORUnicodeString, double> named;  // kinematics validation properties
  };

  static QORReport* CreateInstance();
  static void DeleteInstance();

  void PutReport(std::string_view key, int status, long long count);
  void PutReport(const char* key, int status, long long count) { PutReport(std::string_view(key ? key : ""), status, count); }
  void PutReport(const QORUnicodeString& key, int status, long long count) { PutReport(key.View(), status, count); }
  void PutCharMsg(std::string_view text);
  void PutNb3DRepresentation(long long count);
  void PutMsgGeometricProperties(int property, double value);
  // The values of an accumulator: volume, area, shell area, length, the wire centroid (0, 0, 0
  // when absent) and the box (minimum x, y, z, maximum x, y, z).
  void PutMsgGeometricProperties(int property, const QORDXGvp& properties);
  // Points are x, y, z; the box is minimum x, y, z then maximum x, y, z.
  void PutMsgTessellatedProperties(int kind, long long facets, long long segments, const double surfaceCentre[3],
                                   const double curveCentre[3], double area, double length, const double box[6]);
  void PutMsgKinematicsVPs(const QORUnicodeString& name, const std::map<QORUnicodeString, double>& values,
                           const std::map<QORUnicodeString, double>& more);

  const std::vector<Count>& GetCounts() const { return counts_; }
  // Everything but the PutReport lines, in order.
  const std::vector<Entry>& GetEntries() const { return entries_; }
  // Sum of the counts reported under a key with a status.
  long long GetCount(std::string_view key, int status) const;
  // The free texts, joined in order.
  QORUnicodeString GetText() const;
  void Clear() {
    counts_.clear();
    entries_.clear();
  }

 protected:
  std::vector<Count> counts_;  // few keys: searched in order, no allocation per report
  std::vector<Entry> entries_;
};

// The export report, or null when no host created one.
QOR_EXPORT QORReport* StaticReport();

class QOR_EXPORT QORReportAdapter : public QORReport {
 public:
  static QORReportAdapter* CreateInstance();
  static void DeleteInstance();
  static QORReportAdapter* GetInstance();  // null when none was created

  using QORReport::PutReport;
  // An element's outcome, by its property object.
  void PutReport(const void* property, int status, long long count);
  long long GetPropertyCount(const void* property, int status) const;
};
