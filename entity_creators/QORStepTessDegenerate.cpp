#include "QORStepTessDegenerate.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

struct Coincidence {
  const int* map;
  bool operator()(int x, int y) const { return map ? map[x / 3] == map[y / 3] : x == y; }
};

int* Copy(const std::vector<int>& values) {
  int* out = new int[values.size()];
  std::copy(values.begin(), values.end(), out);
  return out;
}

// The pieces kept from strips or fans: entries one piece after the other, and their lengths.
class Pieces {
 public:
  void Start() { start_ = indices_.size(); }
  void Add(int entry) { indices_.push_back(entry); }
  // Keeps the open piece when it holds a triangle, else forgets it.
  void Close() {
    const std::size_t length = indices_.size() - start_;
    if (length >= 3) lengths_.push_back(static_cast<int>(length));
    else indices_.resize(start_);
    start_ = indices_.size();
  }
  void HandBack(int* outCount, int** outIndices, int** outLengths) const {
    *outCount = static_cast<int>(lengths_.size());
    if (lengths_.empty()) return;
    *outIndices = Copy(indices_);
    *outLengths = Copy(lengths_);
  }

 private:
  std::vector<int> indices_;
  std::vector<int> lengths_;
  std::size_t start_ = 0;
};

// One strip: the first proper triangle starts a piece; an entry that repeats the one two places
// back closes it (the triangle it ends is flat) and starts the next piece on its two
// predecessors' last one; an entry that repeats its predecessor is skipped.
void CleanStrip(std::span<const int> s, Coincidence same, Pieces& out) {
  const std::size_t n = s.size();
  if (n < 3) return;
  std::size_t i = 1;
  while (i < n && same(s[i], s[0])) ++i;
  if (i >= n - 1) return;
  int a = s[0];
  int b = s[i];
  std::size_t j = i + 1;
  while ((same(s[j], a) || same(s[j], b)) && j + 1 < n) {
    if (same(s[j], a)) {
      a = b;
      b = s[j];
    }
    ++j;
  }
  if (same(s[j], a) || same(s[j], b)) return;
  out.Start();
  out.Add(a);
  out.Add(b);
  out.Add(s[j]);
  for (std::size_t k = j + 1; k < n; ++k) {
    const int x = s[k];
    const int p = s[k - 1];
    const int q = s[k - 2];
    if (same(x, q)) {
      out.Close();
      out.Add(p);
      out.Add(x);
    } else if (!same(x, p)) {
      out.Add(x);
    }
  }
  out.Close();
}

// One fan: every piece starts at the centre; an entry on the centre closes the piece and starts
// the next one; an entry that repeats its predecessor is skipped.
void CleanFan(std::span<const int> s, Coincidence same, Pieces& out) {
  const std::size_t n = s.size();
  if (n < 3) return;
  const int o = s[0];
  // The first entry at or after `from` off the centre; n when there is none.
  const auto offCentre = [&](std::size_t from) {
    while (from < n && same(s[from], o)) ++from;
    return from;
  };
  std::size_t i = offCentre(1);
  if (i + 1 >= n) return;
  std::size_t j = i + 1;
  while (same(s[j], o) || same(s[j], s[i])) {
    if (same(s[j], o)) {
      // The triangle fell onto the centre: begin again after it (the entry after a run of
      // centre copies, not one of them, so that no flat triangle starts the piece).
      i = offCentre(j + 1);
      if (i + 1 >= n) return;
      j = i + 1;
    } else if (j + 1 < n) {
      ++j;
    } else {
      return;
    }
  }
  out.Start();
  out.Add(o);
  out.Add(s[i]);
  out.Add(s[j]);
  for (std::size_t k = j + 1; k < n; ++k) {
    const int x = s[k];
    if (same(x, o)) {
      out.Close();
      out.Add(o);
    } else if (!same(x, s[k - 1])) {
      out.Add(x);
    }
  }
  out.Close();
}

template <class CleanOne>
void CleanRuns(int count, const int* indices, const int* lengths, int* outCount, int** outIndices, int** outLengths,
               const int* mergeMap, CleanOne cleanOne) {
  if (!outCount) return;
  *outCount = 0;
  if (count < 1 || !indices || !lengths || !outIndices || !outLengths) return;
  Pieces pieces;
  const Coincidence same{mergeMap};
  std::size_t start = 0;
  for (int r = 0; r < count; ++r) {
    const std::size_t length = lengths[r] > 0 ? static_cast<std::size_t>(lengths[r]) : 0;
    cleanOne(std::span<const int>(indices + start, length), same, pieces);
    start += length;
  }
  pieces.HandBack(outCount, outIndices, outLengths);
}

}  // namespace

void CleanSingleTriangleData(int nbTriangles, int* triangles, int* outCount, int** outTriangles, int* mergeMap) {
  if (!outCount) return;
  *outCount = 0;
  if (nbTriangles < 1 || !triangles || !outTriangles) return;
  const Coincidence same{mergeMap};
  std::vector<int> kept;
  kept.reserve(3 * static_cast<std::size_t>(nbTriangles));
  for (int t = 0; t < nbTriangles; ++t) {
    const int a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
    if (same(a, b) || same(b, c) || same(a, c)) continue;
    kept.insert(kept.end(), {a, b, c});
  }
  *outCount = static_cast<int>(kept.size() / 3);
  if (!kept.empty()) *outTriangles = Copy(kept);
}

void CleanStripTriangleData(int nbStrips, int* stripIndices, int* stripLengths, int* outCount, int** outIndices,
                            int** outLengths, int* mergeMap) {
  CleanRuns(nbStrips, stripIndices, stripLengths, outCount, outIndices, outLengths, mergeMap, CleanStrip);
}

void CleanFanTriangleData(int nbFans, int* fanIndices, int* fanLengths, int* outCount, int** outIndices,
                          int** outLengths, int* mergeMap) {
  CleanRuns(nbFans, fanIndices, fanLengths, outCount, outIndices, outLengths, mergeMap, CleanFan);
}
