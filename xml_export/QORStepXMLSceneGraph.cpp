/*
 * Collects the products and instance edges of one export and counts the distinct paths through
 * them. Products come first: AddInstance resolves both elements to product indices at once, and an
 * element without a product becomes index 0. BuildOccurrencePaths then expands the edges, and
 * PrintStatistics reads what it left. Clear readies the object for another export.
 */
#include "QORStepXMLSceneGraph.h"

#include <algorithm>
#include <string>

#include "QORExchangeErr.h"

void QORStepXMLSceneGraph::AddProduct(const QORIExchangeProduct_var& product, const QORStepXMLNode& element) {
  _Products.push_back({product, element});
}

std::int32_t QORStepXMLSceneGraph::IndexOf(const QORStepXMLNode& element) const {
  // Backwards, so that the latest product recorded for an element wins.
  for (std::size_t i = _Products.size(); i-- > 0;)
    if (_Products[i].element == element) return static_cast<std::int32_t>(i);
  return 0;
}

void QORStepXMLSceneGraph::AddInstance(const QORStepXMLNode& parentElement, const QORStepXMLNode& childElement,
                                       const QORIExchangeProductInstance_var& instance) {
  _Edges.push_back({instance, IndexOf(parentElement), IndexOf(childElement)});
}

void QORStepXMLSceneGraph::BuildOccurrencePaths() {
  _OccurrencePaths.clear();
  _WorkList.clear();
  const Path root{{-1, -1, 0}};
  _WorkList.push_back(root);
  _OccurrencePaths.push_back(root);
  while (!_WorkList.empty()) {
    const Path path = std::move(_WorkList.back());
    _WorkList.pop_back();
    const std::int32_t at = path.back().child;
    for (std::size_t e = 0; e < _Edges.size(); ++e) {
      if (_Edges[e].parent != at) continue;
      // Paths hold edge numbers, so two instances of one child count apart: edges 0 to 1 twice and
      // 1 to 2 once give 1 + 2 + 2 = 5 paths.
      Path longer = path;
      longer.push_back({static_cast<std::int32_t>(e), _Edges[e].parent, _Edges[e].child});
      if (std::find(_OccurrencePaths.begin(), _OccurrencePaths.end(), longer) == _OccurrencePaths.end())
        _OccurrencePaths.push_back(longer);
      _WorkList.push_back(std::move(longer));
    }
  }
}

void QORStepXMLSceneGraph::PrintStatistics() const {
  QORExchangeErr* sink = GetExchangeErr();
  if (!sink) return;
  sink->PutUnicodeMessage(QORUnicodeString("nb_occurrences_sg : " + std::to_string(_OccurrencePaths.size())), 0, 2);
  sink->PutUnicodeMessage(QORUnicodeString("nb_products_sg : " + std::to_string(_Products.size())), 0, 2);
}

void QORStepXMLSceneGraph::Clear() {
  _Edges.clear();
  _Products.clear();
  _WorkList.clear();
  _OccurrencePaths.clear();
}
