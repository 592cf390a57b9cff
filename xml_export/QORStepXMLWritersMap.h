#pragma once
// The writers of an XML output document by part-version identifier, in the order their keys
// were first registered: the first writer (the shared one) and the order in which writers are
// saved are the same from one run to the next. Putting a writer under a key present already
// makes that entry name it, in its place. Several keys may name one writer.
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QORStepXMLWriterPS.h"

class QORStepXMLWritersMap {
 public:
  using Writer_var = QORVar<QORStepXMLWriterPS>;
  using Entry = std::pair<QORUnicodeString, Writer_var>;

  void Put(const QORUnicodeString& key, const Writer_var& writer) {
    if (const auto it = index_.find(key); it != index_.end()) {
      entries_[it->second].second = writer;
      return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, writer);
  }
  // Null when the key is absent.
  QORStepXMLWriterPS* Find(const QORUnicodeString& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : entries_[it->second].second.Get();
  }
  // The writer of the first entry, null for an empty map.
  QORStepXMLWriterPS* First() const { return entries_.empty() ? nullptr : entries_.front().second.Get(); }
  bool IsEmpty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<QORUnicodeString, std::size_t> index_;
};
