#pragma once
// The product structure of an XML export as it was written, kept only to report how many products
// and how many occurrence paths (every distinct path from the first product down to an
// occurrence, the first product itself included) the export produced. Nothing of it reaches a
// file.
#include <cstdint>
#include <deque>
#include <vector>

#include "QORIExchange.h"
#include "QORStepXMLNode.h"

class QOR_EXPORT QORStepXMLSceneGraph {
 public:
  void AddProduct(const QORIExchangeProduct_var& product, const QORStepXMLNode& element);
  // An element that no recorded product carries stands for the first product.
  void AddInstance(const QORStepXMLNode& parentElement, const QORStepXMLNode& childElement,
                   const QORIExchangeProductInstance_var& instance);
  // Needs a structure without cycles, which the walk guarantees.
  void BuildOccurrencePaths();
  // "nb_occurrences_sg : <n>" and "nb_products_sg : <n>" into the exchange error sink.
  void PrintStatistics() const;
  void Clear();

  std::size_t NbOccurrencePaths() const { return _OccurrencePaths.size(); }
  std::size_t NbProducts() const { return _Products.size(); }

 private:
  struct Edge {
    QORIExchangeProductInstance_var instance;
    std::int32_t parent, child;
  };
  struct Product {
    QORIExchangeProduct_var product;
    QORStepXMLNode element;
  };
  struct Step {
    std::int32_t edge, parent, child;
    bool operator==(const Step&) const = default;
  };
  using Path = std::vector<Step>;

  std::int32_t IndexOf(const QORStepXMLNode& element) const;

  std::vector<Edge> _Edges;
  std::vector<Product> _Products;
  std::deque<Path> _WorkList;
  std::vector<Path> _OccurrencePaths;
};
